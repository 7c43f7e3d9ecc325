#pragma once

// One office process per Word or Excel application: its own profile in a temporary folder, reached
// over a named pipe. Shared by the Word and Excel stand-ins.

#include "platform/office/Uno.h"

#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <sys/types.h>

namespace qm::office {

struct InstanceOptions {
    int startTimeoutMs = 60000; // the whole start, process and connection
    // The office reaches local files only (see OfflineProfile.h); only tests that show what a
    // document would fetch loosen this.
    bool offline = true;
    // The program's component is registered in the office (see inOffice()); only tests of the
    // steps callers make over the pipe without it turn this off.
    bool inOffice = true;

    bool operator==(const InstanceOptions&) const = default;
};

struct LoadOptions {
    bool asTemplate = false;  // a new untitled document from the file
    bool readOnly = false;
    bool hidden = true;       // no window (always so in a headless instance)
    // Macros never run and links are never updated unless a caller says otherwise; only tests
    // that show what a template would do loosen this.
    bool allowMacros = false;
    QString filterName;       // empty: the office detects the type
};

class Instance : public std::enable_shared_from_this<Instance> {
public:
    // Starts a new office process and connects to it. Raises 429 when the office is missing or
    // does not answer in time; no process is left behind then.
    static std::shared_ptr<Instance> start(const InstanceOptions& options = {});
    // Keeps one office started ahead for the next start() with the default options, so that a
    // print run does not wait for the office to come up; taking it starts the next one. A spare
    // started under another environment, or one that has ended, is never handed out. false ends
    // the spare; automation::shutdown() does too.
    static void keepSpare(bool on);
    // The spare's process group once it is ready to be handed out (waiting up to waitMs for one
    // being started); 0 when there is none.
    static pid_t sparePid(int waitMs = 0);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    const Reference<css::uno::XComponentContext>& context() const { return context_; }
    Reference<css::lang::XMultiComponentFactory> serviceManager() const;
    Reference<css::frame::XDesktop2> desktop() const;
    // A service of the office, created in its process.
    Reference<css::uno::XInterface> create(const QString& service) const;

    // Loads a document. Raises 5174 for a missing file, 5792 for one the office cannot read,
    // 462 when the instance has gone away.
    Reference<css::lang::XComponent> load(const QString& pathOrUrl, const LoadOptions& options) const;
    // A new empty text document.
    Reference<css::lang::XComponent> newDocument(const char* factoryUrl, bool hidden) const;

    // The program's own component in the office process (inoffice/): loops that would cost a
    // round trip per step run there in one call. Empty when the office did not load it.
    Reference<css::uno::XInterface> inOffice() const;

    bool alive() const;
    // Raises 462 when the process has ended.
    void checkAlive() const;

    // Headless instances have no display: nothing can be shown, and printing needs none.
    bool headless() const { return headless_; }
    // A visible instance belongs to the user once we let it go: releasing our last reference
    // leaves it running. A hidden one is ended then.
    void setUserOwned(bool v) { userOwned_ = v; }
    bool userOwned() const { return userOwned_; }

    // Ends the process: a polite terminate, then the process group is killed if it lingers.
    // Idempotent; removes the profile.
    void quit();
    // What releasing the last reference does: quit(), or for a visible instance left to the user,
    // only our connection goes. Also run for every instance by automation::shutdown().
    void close();

    // Bounds one call into the office: when it has not returned after `limitMs`, the process
    // group is killed, so the call fails with 462 instead of hanging.
    class Watch {
    public:
        Watch(const Instance& inst, int limitMs);
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

    private:
        const Instance& inst_;
        qint64 previous_;
    };

    pid_t pid() const { return pid_; }
    // Whether any process of the instance's group still runs (zombies aside).
    static bool groupRunning(pid_t group);
    // The live processes of a group, as their /proc entries.
    static QStringList groupProcesses(pid_t group);
    // The files of the pipes that the group's processes listen on.
    static QStringList officePipeFiles(pid_t group);
    QString profileDir() const { return profile_; }
    QString pipeName() const { return pipe_; }

private:
    Instance() = default;
    static std::shared_ptr<Instance> launch(const InstanceOptions& options);
    static void refillSpare();
    void warmUp();
    void killGroup();
    void reap(int waitMs, int pollMs = 50);
    void disposeBridge();

    void startWatchdog();
    void stopWatchdog();

    Reference<css::bridge::XBridge> bridge_;
    Reference<css::uno::XComponentContext> context_;
    mutable Reference<css::uno::XInterface> inOffice_;
    mutable bool inOfficeAsked_ = false;
    mutable std::atomic<qint64> deadline_{0}; // ms since the epoch; 0 = no call being watched
    std::atomic<bool> stopWatch_{false};
    std::thread watchdog_;
    pid_t pid_ = -1;
    bool exited_ = false;
    bool ended_ = false;
    bool headless_ = true;
    bool userOwned_ = false;
    QString profile_;
    QString pipe_;
};

using InstancePtr = std::shared_ptr<Instance>;

// The process-wide copy buffer of all instances: what the last Copy or Cut put there. It never
// touches the desktop clipboard, so a user's own copy during a run cannot disturb a paste.
struct ClipContent {
    Reference<css::uno::XInterface> transferable; // css::datatransfer::XTransferable
    std::weak_ptr<Instance> source;
    int tableRows = 0;  // > 0: whole rows of a table were copied
    int tableColumns = 0;
    QString text;       // the plain text of the copy
};
ClipContent& clipboard();

// Runs `drop` at automation::shutdown(), before the instances end, unless `owner` has gone: the
// Word and Excel applications let go of their documents then, so that an application still held
// when main returns has no reference left to release after the office runtime is gone.
void dropAtShutdown(std::weak_ptr<void> owner, std::function<void()> drop);

// The user's CUPS default printer as it is now ("" when there is none; "queue/instance" for an
// instance), the spooler's own answer. Printing names it, since an office process knows only the
// default it read when it started.
QString defaultPrinterName();
// Prints a document (css::view::XPrintable) on the default printer: the office writes the job to a
// file for the printer's queue, and the spooler gets that file with title as job name and an
// instance's own options. Returns the job id; raises when there is no default printer, when the
// office printed nothing, or when the queue refused the job. printerSet, when given, keeps the
// queue the document's office printer was set to, so that printing it again on the same queue
// does not set the printer again.
long printOnDefaultPrinter(const Reference<css::uno::XInterface>& printable,
                           const Sequence<css::beans::PropertyValue>& options, const QString& title,
                           QString* printerSet = nullptr);
// The copy in one flavour ("text/richtext", "text/html", "text/plain;charset=utf-16"); empty when
// the copy does not offer it.
QByteArray clipboardData(const QString& mimeType);

} // namespace qm::office
