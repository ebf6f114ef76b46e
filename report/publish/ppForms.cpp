/*
 * Holds the process-wide table from abstract form name to form factory that ppCreateForm reads;
 * register, unregister and lookup each lock the table's mutex, so they may run from any thread.
 */
#include "report/publish/ppForms.h"

#include <QHash>
#include <mutex>

namespace {

struct FormRegistry {
    std::mutex lock;
    QHash<QString, TppFormClass> forms;
};

FormRegistry &formRegistry()
{
    static FormRegistry instance;
    return instance;
}

} // namespace

void ppRegisterForm(const QString &aAbstractFormName, TppFormClass aFormClass)
{
    FormRegistry &r = formRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.forms.insert(aAbstractFormName, std::move(aFormClass));
}

void ppUnRegisterForm(const QString &aAbstractFormName)
{
    FormRegistry &r = formRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.forms.remove(aAbstractFormName);
}

TppFormClass ppGetFormClass(const QString &aAbstractFormName)
{
    FormRegistry &r = formRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    // An unknown name yields an empty function, which ppCreateForm turns into no form.
    return r.forms.value(aAbstractFormName);
}
