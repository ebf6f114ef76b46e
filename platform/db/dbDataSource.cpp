/*
 * Connects datasets to the controls and pipelines that follow them: a Dataset calls
 * DataSource::dataEvent, which hands each event first to the source's DataLinks and then to the
 * source's own handlers. Each link keeps cached active and editing flags and recomputes them in
 * updateState whenever its source, the source's dataset or the source's enabled flag changes,
 * firing a callback only when a flag flips. Source and link hold raw pointers to each other; each
 * destructor unregisters itself from the other side or clears the other side's pointer, so neither
 * is left pointing at a destroyed object.
 */
#include "platform/db/dbDataSource.h"

#include <algorithm>

namespace plat::db {

DataSource::DataSource(Dataset *dataset)
{
    setDataSet(dataset);
}

DataSource::~DataSource()
{
    // Unregister first so the dataset never dispatches into this half-destroyed source.
    if (m_dataset)
        m_dataset->removeDataSource(this);
    m_dataset = nullptr;
    // Iterates over a copy because a link's callbacks may attach or detach links while the loop
    // runs.
    const std::vector<DataLink *> links = m_links;
    for (DataLink *link : links)
        link->sourceDestroyed();
}

void DataSource::setDataSet(Dataset *dataset)
{
    // Setting the same dataset again is a no-op, so no link recomputes and OnStateChange does not
    // fire.
    if (dataset == m_dataset)
        return;
    if (m_dataset)
        m_dataset->removeDataSource(this);
    m_dataset = dataset;
    if (m_dataset)
        m_dataset->addDataSource(this);
    const std::vector<DataLink *> links = m_links;
    for (DataLink *link : links)
        link->updateState();
    // state() reads through m_dataset, so switching datasets can change the state without the
    // dataset sending any event; this call reports it.
    if (OnStateChange)
        OnStateChange();
}

void DataSource::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    const std::vector<DataLink *> links = m_links;
    for (DataLink *link : links)
        link->updateState();
}

// Called from the dataset's destructor, so it only forgets the pointer and does not call
// removeDataSource on an object that is going away.
void DataSource::datasetDestroyed()
{
    m_dataset = nullptr;
    const std::vector<DataLink *> links = m_links;
    for (DataLink *link : links)
        link->updateState();
}

void DataSource::dataEvent(DataEvent event, intptr_t info)
{
    // A disabled source drops every event; its links already saw enabled() go false in updateState
    // and count as inactive.
    if (!m_enabled)
        return;
    // Links first (bound controls, detail views, pipelines), then the source's own handlers.
    const std::vector<DataLink *> links = m_links;
    for (DataLink *link : links) {
        // Skips a link that an earlier link's handler removed during this dispatch, since that
        // link may already be destroyed.
        if (std::find(m_links.begin(), m_links.end(), link) != m_links.end())
            link->dataEvent(event, info);
    }
    switch (event) {
    case DataEvent::UpdateState:
        if (OnStateChange)
            OnStateChange();
        break;
    case DataEvent::FieldChange:
        // For FieldChange, info carries the Field pointer that Dataset::setCurrentValue cast to
        // intptr_t.
        if (OnDataChange)
            OnDataChange(reinterpret_cast<Field *>(info));
        break;
    case DataEvent::RecordChange:
    case DataEvent::DataSetChange:
    case DataEvent::DataSetScroll:
    case DataEvent::LayoutChange:
        if (OnDataChange)
            OnDataChange(nullptr);
        break;
    case DataEvent::UpdateRecord:
        if (OnUpdateData)
            OnUpdateData();
        break;
    case DataEvent::CheckBrowseMode:
        break;
    }
}

void DataSource::addLink(DataLink *link)
{
    // Adding a link that is already registered does nothing, so each link receives each event
    // once.
    if (std::find(m_links.begin(), m_links.end(), link) == m_links.end())
        m_links.push_back(link);
}

void DataSource::removeLink(DataLink *link)
{
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
}

DataLink::DataLink() = default;

DataLink::~DataLink()
{
    // Unregisters so the source never calls into this destroyed link.
    if (m_source)
        m_source->removeLink(this);
}

void DataLink::setDataSource(DataSource *source)
{
    if (source == m_source)
        return;
    if (m_source)
        m_source->removeLink(this);
    m_source = source;
    if (m_source)
        m_source->addLink(this);
    // Runs even when the new source is null, so a detached link drops to inactive and not editing.
    updateState();
}

Dataset *DataLink::dataSet() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

// Called from the source's destructor; it clears the pointer without calling back removeLink.
void DataLink::sourceDestroyed()
{
    m_source = nullptr;
    updateState();
}

void DataLink::updateState()
{
    const Dataset *dataset = dataSet();
    // Active needs all four conditions: a source, the source enabled, a dataset, and that dataset
    // open.
    const bool active = m_source && m_source->enabled() && dataset && dataset->active();
    const bool editing = active
        && (dataset->state() == DatasetState::Edit || dataset->state() == DatasetState::Insert);
    // Callbacks fire only when a flag changes, active before editing; closing a dataset that is in
    // Edit clears both and fires activeChanged, then editingChanged.
    if (active != m_active) {
        m_active = active;
        activeChanged();
    }
    if (editing != m_editing) {
        m_editing = editing;
        editingChanged();
    }
}

void DataLink::dataEvent(DataEvent event, intptr_t info)
{
    // UpdateState is handled even while inactive, because it is how an inactive link learns that
    // it has become active.
    if (event == DataEvent::UpdateState) {
        updateState();
        return;
    }
    // An inactive link ignores every other event.
    if (!m_active)
        return;
    switch (event) {
    case DataEvent::FieldChange:
        recordChanged(reinterpret_cast<Field *>(info));
        break;
    case DataEvent::RecordChange:
        recordChanged(nullptr);
        break;
    case DataEvent::DataSetChange:
        dataSetChanged();
        break;
    case DataEvent::DataSetScroll:
        // info is the number of rows the cursor actually moved, which is negative for a backward
        // move.
        dataSetScrolled(static_cast<int>(info));
        break;
    case DataEvent::LayoutChange:
        layoutChanged();
        break;
    case DataEvent::UpdateRecord:
        updateData();
        break;
    case DataEvent::UpdateState:
    case DataEvent::CheckBrowseMode:
        break;
    }
}

// The defaults only call the matching On… handler; a subclass override that does not call the base
// version stops that handler from firing.
void DataLink::activeChanged()
{
    if (OnActiveChanged)
        OnActiveChanged();
}

void DataLink::dataSetChanged()
{
    if (OnDataSetChanged)
        OnDataSetChanged();
}

void DataLink::recordChanged(Field *field)
{
    if (OnRecordChanged)
        OnRecordChanged(field);
}

void DataLink::dataSetScrolled(int distance)
{
    if (OnDataSetScrolled)
        OnDataSetScrolled(distance);
}

void DataLink::editingChanged()
{
    if (OnEditingChanged)
        OnEditingChanged();
}

void DataLink::updateData()
{
    if (OnUpdateData)
        OnUpdateData();
}

void DataLink::layoutChanged()
{
    if (OnLayoutChanged)
        OnLayoutChanged();
}

} // namespace plat::db
