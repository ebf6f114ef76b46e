// The pipeline list of one report: the pipelines a report can use, found by user name or by
// component name. It offers only visible pipelines, but stored names (the report's pipeline,
// the components' pipelines, a pipeline's master) resolve against every pipeline found, visible
// or not. Pipelines are found among the components of the report itself, of the report's owner
// and, on the main thread only, of the application's registered data modules and forms. A
// pipeline that is destroyed leaves the list.
#pragma once

#include "report/data/ppDB.h"

class TppDataPipelineList : public TppCommunicator {
public:
    explicit TppDataPipelineList(plat::Component *report = nullptr);
    ~TppDataPipelineList() override;

    plat::Component *GetReport() const { return FReport; }
    // Sets the report and builds the list.
    void SetReport(plat::Component *report);
    void BuildList();
    void Refresh() { BuildList(); }

    // The offered (visible) pipelines.
    int Count() const { return static_cast<int>(FOffered.size()); }
    TppDataPipeline *GetPipeline(int index) const;
    const QString &GetPipelineUserName(int index) const;
    // Letter case ignored.
    TppDataPipeline *GetPipelineForName(const QString &userName) const;
    // Over every pipeline found, visible or not; letter case ignored.
    TppDataPipeline *GetPipelineForComponentName(const QString &componentName) const;
    // Gives every found pipeline whose master was stored by component name its master.
    void ResolveMasterDataPipelineNames();

    // The application's data modules and forms, searched at run time on the main thread.
    static void RegisterApplicationRoot(plat::Component *root);
    static void UnregisterApplicationRoot(plat::Component *root);

    void Notify(TppCommunicator *sender, TppOperationType operation) override;

private:
    struct Entry {
        QString UserName;
        TppDataPipeline *Pipeline = nullptr;
    };
    void AddFrom(const plat::Component *owner);
    void Clear();

    plat::Component *FReport = nullptr;
    std::vector<Entry> FOffered;
    std::vector<TppDataPipeline *> FAll;
};
