/*
 * Builds a report's list of data pipelines by scanning the components of the report, of its owner
 * and, on the main thread only, of roots registered for the whole process. Each found pipeline
 * goes into FAll and is linked for notification by AddNotify. Visible ones also go into FOffered
 * with their user name. Index and user-name lookups read FOffered, while component-name lookups
 * and master resolution read FAll. When a pipeline sends ppopRemove, Notify drops it from both
 * vectors before passing the notice on.
 */
#include "report/data/ppDBList.h"

#include <QCoreApplication>
#include <QThread>

#include <mutex>

namespace {

// Roots shared by every list; the mutex guards Roots both for registration and for the copy
// BuildList takes.
struct ApplicationRoots {
    std::mutex Lock;
    std::vector<plat::Component *> Roots;
};

// A function-local static is built on first use, so the registry does not depend on static
// initialization order.
ApplicationRoots &applicationRoots()
{
    static ApplicationRoots roots;
    return roots;
}

// Gives false while no QCoreApplication exists, so a list built before the application starts
// skips the registered roots.
bool onMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

} // namespace

TppDataPipelineList::TppDataPipelineList(plat::Component *report)
{
    if (report)
        SetReport(report);
}

TppDataPipelineList::~TppDataPipelineList()
{
    BeforeDestruction();
}

void TppDataPipelineList::SetReport(plat::Component *report)
{
    FReport = report;
    BuildList();
}

void TppDataPipelineList::Clear()
{
    // Each pipeline in FAll was linked by AddNotify in AddFrom, so the links are removed before
    // the vectors are emptied; FOffered holds a subset of FAll and needs no pass of its own.
    for (TppDataPipeline *pipeline : FAll)
        RemoveNotify(pipeline);
    FAll.clear();
    FOffered.clear();
}

void TppDataPipelineList::AddFrom(const plat::Component *owner)
{
    if (!owner)
        return;
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        auto *pipeline = dynamic_cast<TppDataPipeline *>(owner->Components(i));
        // Skips components that are not pipelines and pipelines already listed, so scanning the
        // report, its owner and the roots adds and links each pipeline only once.
        if (!pipeline || std::find(FAll.begin(), FAll.end(), pipeline) != FAll.end())
            continue;
        FAll.push_back(pipeline);
        AddNotify(pipeline);
        if (pipeline->GetVisible())
            FOffered.push_back({pipeline->GetUserName(), pipeline});
    }
}

void TppDataPipelineList::BuildList()
{
    // Rebuilding starts from empty, so a repeated Refresh gives the same list instead of growing
    // it.
    Clear();
    if (!FReport)
        return;
    AddFrom(FReport);
    AddFrom(FReport->Owner());
    if (!onMainThread())
        return;
    std::vector<plat::Component *> roots;
    {
        ApplicationRoots &registered = applicationRoots();
        const std::lock_guard<std::mutex> lock(registered.Lock);
        // The roots are copied under the lock and scanned after it is released, so AddFrom never
        // runs while the registry is locked.
        roots = registered.Roots;
    }
    for (const plat::Component *root : roots)
        AddFrom(root);
}

TppDataPipeline *TppDataPipelineList::GetPipeline(int index) const
{
    // Any index out of range, negative included, gives null instead of failing.
    return index >= 0 && index < Count() ? FOffered[static_cast<size_t>(index)].Pipeline : nullptr;
}

const QString &TppDataPipelineList::GetPipelineUserName(int index) const
{
    // The static empty string lets an out-of-range index still return a valid reference.
    static const QString none;
    return index >= 0 && index < Count() ? FOffered[static_cast<size_t>(index)].UserName : none;
}

TppDataPipeline *TppDataPipelineList::GetPipelineForName(const QString &userName) const
{
    for (const Entry &entry : FOffered)
        if (entry.UserName.compare(userName, Qt::CaseInsensitive) == 0)
            return entry.Pipeline;
    return nullptr;
}

TppDataPipeline *TppDataPipelineList::GetPipelineForComponentName(const QString &componentName) const
{
    // An empty component name matches nothing.
    if (componentName.isEmpty())
        return nullptr;
    for (TppDataPipeline *pipeline : FAll)
        if (pipeline->Name().compare(componentName, Qt::CaseInsensitive) == 0)
            return pipeline;
    return nullptr;
}

void TppDataPipelineList::ResolveMasterDataPipelineNames()
{
    for (TppDataPipeline *pipeline : FAll) {
        // Pipelines that already have a master, or stored no master name, are skipped; a name
        // matching no found pipeline stays unresolved.
        if (pipeline->GetMasterDataPipeline() || pipeline->GetMasterDataPipelineName().isEmpty())
            continue;
        if (TppDataPipeline *master = GetPipelineForComponentName(pipeline->GetMasterDataPipelineName()))
            pipeline->SetMasterDataPipeline(master);
    }
}

void TppDataPipelineList::RegisterApplicationRoot(plat::Component *root)
{
    ApplicationRoots &registered = applicationRoots();
    const std::lock_guard<std::mutex> lock(registered.Lock);
    // Null roots and roots already present are ignored, so a root registered twice is removed by
    // one unregister.
    if (root && std::find(registered.Roots.begin(), registered.Roots.end(), root) == registered.Roots.end())
        registered.Roots.push_back(root);
}

void TppDataPipelineList::UnregisterApplicationRoot(plat::Component *root)
{
    ApplicationRoots &registered = applicationRoots();
    const std::lock_guard<std::mutex> lock(registered.Lock);
    std::erase(registered.Roots, root);
}

void TppDataPipelineList::Notify(TppCommunicator *sender, TppOperationType operation)
{
    if (operation == ppopRemove) {
        // The sender leaves both vectors before the base notification runs, so later lookups in
        // this list cannot return it.
        std::erase(FAll, sender);
        std::erase_if(FOffered, [sender](const Entry &entry) { return entry.Pipeline == sender; });
    }
    TppCommunicator::Notify(sender, operation);
}
