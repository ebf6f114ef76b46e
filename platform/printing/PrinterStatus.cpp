#include "platform/printing/PrinterStatus.h"

#include <QElapsedTimer>
#include <cups/cups.h>
#include <iterator>

namespace plat {
namespace {

// The spooler's answer is waited for in slices of a tenth of a second, so that a stop is heard.
constexpr double WaitSliceSeconds = 0.1;

struct Wait
{
    QElapsedTimer clock;
    int limitMs;
    const std::atomic<bool> *stop;
};

// Asked by libcups after each slice without an answer: 1 waits another slice, 0 gives up.
int keepWaiting(http_t *, void *data)
{
    const auto *wait = static_cast<const Wait *>(data);
    return !(wait->stop && wait->stop->load()) && wait->clock.elapsed() < wait->limitMs;
}

} // namespace

PrinterStatus printerStatus(const QString &printer, int timeoutMs, const std::atomic<bool> *stop)
{
    PrinterStatus status;
    Wait wait{{}, timeoutMs, stop};
    wait.clock.start();
    int cancel = 0;
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, timeoutMs, &cancel);
    if (!http) {
        status.reason = QString::fromUtf8(cupsLastErrorString());
        return status;
    }
    httpSetTimeout(http, WaitSliceSeconds, keepWaiting, &wait);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof(uri), "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     printer.section(QLatin1Char('/'), 0, 0).toUtf8().constData()); // an instance's queue
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    static const char *const wanted[] = {"printer-state", "printer-state-message", "printer-is-accepting-jobs",
                                         "printer-location", "printer-info"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)), nullptr,
                  wanted);
    ipp_t *response = cupsDoRequest(http, request, "/");
    const ipp_status_t error = cupsLastError();
    // The spooler answers a question about a printer it does not know, with an error status;
    // no answer at all means it could not be asked.
    status.reachable = response != nullptr;
    if (!response || error > IPP_STATUS_OK_CONFLICTING) {
        status.reason = QString::fromUtf8(cupsLastErrorString());
        ippDelete(response);
        httpClose(http);
        return status;
    }
    auto text = [response](const char *name) {
        ipp_attribute_t *a = ippFindAttribute(response, name, IPP_TAG_ZERO);
        return a ? QString::fromUtf8(ippGetString(a, 0, nullptr)) : QString();
    };
    status.known = true;
    if (ipp_attribute_t *a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM)) {
        const int state = ippGetInteger(a, 0);
        status.state = state == 3 || state == 4 || state == 5 ? PrinterStatus::State(state) : PrinterStatus::Unknown;
    }
    ipp_attribute_t *accepting = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    status.accepting = !accepting || ippGetBoolean(accepting, 0);
    status.location = text("printer-location");
    status.info = text("printer-info");
    status.message = text("printer-state-message");
    ippDelete(response);
    httpClose(http);
    return status;
}

} // namespace plat
