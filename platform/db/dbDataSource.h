// Data sources and data links: how controls and report pipelines follow a dataset. A dataset
// sends its events to its data sources; a data source passes them to its data links and to
// its own handlers (OnDataChange for field, record, dataset, scroll and layout changes;
// OnStateChange for state changes; OnUpdateData before a post). A data link is subclassed
// (or given handlers) by a bound control or a pipeline; it hears activity changes, dataset
// changes, record changes, scrolls, editing changes and the request to write pending input.
// Notification links clear themselves when either end is destroyed.
#pragma once

#include "platform/db/dbDataset.h"

#include <functional>
#include <vector>

namespace plat::db {

class DataLink;

class DataSource
{
public:
    explicit DataSource(Dataset *dataset = nullptr);
    ~DataSource();
    DataSource(const DataSource &) = delete;
    DataSource &operator=(const DataSource &) = delete;

    Dataset *dataSet() const { return m_dataset; }
    void setDataSet(Dataset *dataset);
    DatasetState state() const { return m_dataset ? m_dataset->state() : DatasetState::Inactive; }
    // A disabled source passes nothing on (its links see an inactive dataset).
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    // `field` is the changed field for FieldChange, else null.
    std::function<void(Field *field)> OnDataChange;
    std::function<void()> OnStateChange;
    std::function<void()> OnUpdateData;

    const std::vector<DataLink *> &dataLinks() const { return m_links; }

private:
    friend class Dataset;
    friend class DataLink;
    void dataEvent(DataEvent event, intptr_t info);
    void addLink(DataLink *link);
    void removeLink(DataLink *link);
    void datasetDestroyed();

    Dataset *m_dataset = nullptr;
    bool m_enabled = true;
    std::vector<DataLink *> m_links;
};

class DataLink
{
public:
    DataLink();
    virtual ~DataLink();
    DataLink(const DataLink &) = delete;
    DataLink &operator=(const DataLink &) = delete;

    DataSource *dataSource() const { return m_source; }
    void setDataSource(DataSource *source);
    Dataset *dataSet() const;
    // The source is enabled and its dataset is open.
    bool active() const { return m_active; }
    bool editing() const { return m_editing; }

    // Handlers for links that are not subclassed; the virtual defaults call them.
    std::function<void()> OnActiveChanged;
    std::function<void()> OnDataSetChanged;
    std::function<void(Field *field)> OnRecordChanged;
    std::function<void(int distance)> OnDataSetScrolled;
    std::function<void()> OnEditingChanged;
    std::function<void()> OnUpdateData;
    std::function<void()> OnLayoutChanged;

protected:
    virtual void activeChanged();
    virtual void dataSetChanged();           // open, refetch, first, last, locate, bookmark
    virtual void recordChanged(Field *field); // field set (field) or record posted/cancelled (null)
    virtual void dataSetScrolled(int distance);
    virtual void editingChanged();
    virtual void updateData();                // write pending input into the fields
    virtual void layoutChanged();

private:
    friend class DataSource;
    void dataEvent(DataEvent event, intptr_t info);
    void updateState();
    void sourceDestroyed();

    DataSource *m_source = nullptr;
    bool m_active = false;
    bool m_editing = false;
};

} // namespace plat::db
