#include "platform/office/Instance.h"

#include "platform/office/OfflineProfile.h"

#include "platform/spooler/Spooler.h"

#include <cups/cups.h>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/datatransfer/XTransferable.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/uno/RuntimeException.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/view/XPrintable.hpp>
#include <cppuhelper/bootstrap.hxx>

#include "platform/automation/SameCpu.h"
#include "platform/automation/Shutdown.h"

#include <QDateTime>
#include <QProcessEnvironment>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QTemporaryFile>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QUuid>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qm::office {

using automation::raise;

QString fileUrl(const QString& path)
{
    if (path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive) ||
        path.startsWith(QLatin1String("private:")))
        return path;
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

void raiseGone(const QString& what)
{
    raise(err::ServerUnavailable, QStringLiteral("The office instance is no longer available (%1)").arg(what),
          QStringLiteral("office"));
}

void raiseFrom(const css::uno::Exception& e, const QString& what, bool runtime)
{
    QString msg = toQ(e.Message);
    // A bridge that broke off mid-call reports a plain runtime error about the connection.
    if (runtime &&
        (msg.contains(QLatin1String("Binary URP bridge"), Qt::CaseInsensitive) ||
         msg.contains(QLatin1String("disposed"), Qt::CaseInsensitive)))
        raise(err::ServerUnavailable, QStringLiteral("The office instance is no longer available (%1)").arg(what),
              QStringLiteral("office"));
    raise(automation::err::Automation, what + (msg.isEmpty() ? QString() : QStringLiteral(": ") + msg),
          QStringLiteral("office"));
}

namespace {

const char* programDir()
{
#ifdef QM_UNO_PROGRAM_DIR
    return QM_UNO_PROGRAM_DIR;
#else
    return "/usr/lib/libreoffice/program";
#endif
}

Reference<css::uno::XComponentContext> localContext()
{
    // Never destroyed: disposing it from static destruction tore the bridges down under references
    // that other statics still held, and the program crashed at exit.
    static QMutex m;
    static auto* ctx = new Reference<css::uno::XComponentContext>;
    QMutexLocker lock(&m);
    if (!ctx->is()) {
        QByteArray boot = QByteArray("vnd.sun.star.pathname:") + programDir() + "/fundamentalrc";
        if (qEnvironmentVariableIsEmpty("URE_BOOTSTRAP"))
            qputenv("URE_BOOTSTRAP", boot);
        *ctx = cppu::defaultBootstrap_InitialComponentContext();
    }
    return *ctx;
}

// Process groups of the instances still running, ended when the program exits so that no office
// process outlives a crashed or finished test program. User-owned instances are left out.
// Never destroyed: the exit hook below runs after static destructors.
QMutex& groupsMutex()
{
    static auto* m = new QMutex;
    return *m;
}
QSet<pid_t>& liveGroups()
{
    static auto* s = new QSet<pid_t>;
    return *s;
}
void killLiveGroups()
{
    QMutexLocker lock(&groupsMutex());
    for (pid_t g : liveGroups())
        ::kill(-g, SIGKILL);
    // Wait for them to go, so that nothing of ours is seen running once the program has ended.
    const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + 3000;
    for (pid_t g : liveGroups()) {
        while (Instance::groupRunning(g) && QDateTime::currentMSecsSinceEpoch() < deadline) {
            while (::waitpid(-g, nullptr, WNOHANG) > 0) {
            }
            QThread::msleep(20);
        }
    }
    liveGroups().clear();
}
// The instances that exist, for the explicit shutdown at the end of main.
QSet<Instance*>& liveInstances()
{
    static auto* s = new QSet<Instance*>;
    return *s;
}
using Dropper = QPair<std::weak_ptr<void>, std::function<void()>>;
QList<Dropper>& droppers()
{
    static auto* l = new QList<Dropper>;
    return *l;
}
void shutdownInstances()
{
    // Documents first: their references go over bridges that are still open.
    QList<Dropper> drops;
    {
        QMutexLocker lock(&groupsMutex());
        drops.swap(droppers());
    }
    for (const Dropper& d : drops)
        if (!d.first.expired())
            d.second();
    for (;;) {
        Instance* inst = nullptr;
        {
            QMutexLocker lock(&groupsMutex());
            if (liveInstances().isEmpty())
                break;
            inst = *liveInstances().begin();
            liveInstances().remove(inst);
        }
        inst->close();
    }
    // A copy may hold the last reference into a bridge; it goes while the runtime still stands.
    clipboard() = ClipContent{};
}
void hookShutdown()
{
    static bool hooked = false;
    if (!hooked) {
        // A safety net for a program that ends without shutdown(); it only kills processes.
        std::atexit(killLiveGroups);
        automation::atShutdown(shutdownInstances);
        hooked = true;
    }
}
void track(pid_t g, bool on)
{
    QMutexLocker lock(&groupsMutex());
    hookShutdown();
    if (on)
        liveGroups().insert(g);
    else
        liveGroups().remove(g);
}
void enroll(Instance* inst, bool on)
{
    QMutexLocker lock(&groupsMutex());
    if (on)
        liveInstances().insert(inst);
    else
        liveInstances().remove(inst);
}

bool haveDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

std::shared_ptr<Instance> Instance::launch(const InstanceOptions& options)
{
    const QString soffice = QString::fromLocal8Bit(programDir()) + QStringLiteral("/soffice");
    if (!QFileInfo(soffice).isExecutable())
        raise(automation::err::CannotCreateObject, QStringLiteral("ActiveX component can't create object (no office installed)"),
              QStringLiteral("office"));

    std::shared_ptr<Instance> inst(new Instance);
    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/quillmar-office-XXXXXX"));
    if (!tmp.isValid())
        raise(automation::err::CannotCreateObject, QStringLiteral("Cannot create the office profile folder"),
              QStringLiteral("office"));
    // Read once: the installation does not change under a running program.
    static const QString officeVersion = installedOfficeVersion(QString::fromLocal8Bit(programDir()));
    if (options.offline && !writeOfflineProfile(tmp.path(), officeVersion))
        raise(automation::err::CannotCreateObject, QStringLiteral("Cannot write the office profile"),
              QStringLiteral("office"));
    tmp.setAutoRemove(false);
    inst->profile_ = tmp.path();
    inst->pipe_ = QStringLiteral("quillmar_%1_%2").arg(::getpid()).arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    inst->headless_ = !haveDisplay();

    QList<QByteArray> args{soffice.toLocal8Bit(),
                           "-env:UserInstallation=" + QUrl::fromLocalFile(inst->profile_).toString(QUrl::FullyEncoded).toLocal8Bit(),
                           "--invisible", "--norestore", "--nologo", "--nodefault", "--nolockcheck",
                           "--accept=pipe,name=" + inst->pipe_.toLocal8Bit() + ";urp;StarOffice.ComponentContext"};
    if (inst->headless_)
        args.insert(2, "--headless");
    // The office's own services and the program's component; the private profile has no
    // extensions whose services would be left out.
    if (options.inOffice && QFileInfo::exists(QStringLiteral(QM_INOFFICE_COMPONENT))) {
        const QByteArray program = QUrl::fromLocalFile(QStringLiteral(QM_UNO_PROGRAM_DIR)).toString(QUrl::FullyEncoded).toLocal8Bit();
        args.append("-env:UNO_SERVICES=" + program + "/services.rdb <" + program + "/services>* "
                    + QUrl::fromLocalFile(QStringLiteral(QM_INOFFICE_COMPONENT)).toString(QUrl::FullyEncoded).toLocal8Bit());
    }
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The office's temporary files go with its profile, so that an office ended by a signal
    // leaves none behind either.
    const QString officeTmp = inst->profile_ + QStringLiteral("/tmp");
    QDir().mkpath(officeTmp);
    std::vector<QByteArray> envStore;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "TMPDIR=", 7) != 0)
            envStore.emplace_back(*e);
    envStore.push_back("TMPDIR=" + officeTmp.toLocal8Bit());
    std::vector<char*> envp;
    for (auto& e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = ::fork();
    if (pid < 0)
        raise(automation::err::CannotCreateObject, QStringLiteral("Cannot start the office process"), QStringLiteral("office"));
    if (pid == 0) {
        ::setpgid(0, 0);
        automation::SameCpuScope::freeChild(); // a run's CPU is not the office's to keep
        int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, 0);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::setpgid(pid, pid); // both sides, so the group exists before we might signal it
    inst->pid_ = pid;
    track(pid, true);
    enroll(inst.get(), true);
    inst->startWatchdog();

    // Our own bridge rather than a URL resolver's, so that shutdown can dispose it and join its
    // threads before the program's statics go.
    const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + options.startTimeoutMs;
    QString lastError;
    try {
        auto connector = css::connection::Connector::create(localContext());
        auto factory = css::bridge::BridgeFactory::create(localContext());
        for (;;) {
            try {
                auto connection = connector->connect(toOU(QStringLiteral("pipe,name=%1").arg(inst->pipe_)));
                inst->bridge_ = factory->createBridge(rtl::OUString(), rtl::OUString("urp"), connection, nullptr);
                Reference<css::uno::XInterface> x = inst->bridge_->getInstance(rtl::OUString("StarOffice.ComponentContext"));
                inst->context_.set(x, UNO_QUERY_THROW);
                break;
            } catch (const css::connection::NoConnectException& e) {
                lastError = toQ(e.Message);
            }
            if (!inst->alive() || QDateTime::currentMSecsSinceEpoch() > deadline)
                break;
            QThread::msleep(100);
        }
    } catch (const css::uno::Exception& e) {
        lastError = toQ(e.Message);
    }
    if (!inst->context_.is()) {
        inst->quit();
        raise(automation::err::CannotCreateObject,
              QStringLiteral("ActiveX component can't create object (the office did not start: %1)").arg(lastError),
              QStringLiteral("office"));
    }
    return inst;
}

namespace {

// One office started ahead on a thread of its own. Never destroyed: shutdown ends it, and the exit
// hook kills its process if the program ends without shutdown.
struct Spare {
    std::mutex m;
    std::condition_variable changed;
    bool wanted = false;
    bool hooked = false; // its shutdown hook is registered and has not run yet
    bool starting = false;
    std::thread worker;
    std::shared_ptr<Instance> ready;
    QStringList environment; // what it was started under
};

Spare& spare()
{
    static auto* s = new Spare;
    return *s;
}

// The office takes its home, temporary folder, display, locale and printers from the environment.
QStringList environmentNow()
{
    QStringList env = QProcessEnvironment::systemEnvironment().toStringList();
    env.sort();
    return env;
}

void endSpare();

} // namespace

// Starts the next spare unless one is ready or on its way.
void Instance::refillSpare()
{
    Spare& s = spare();
    std::unique_lock lock(s.m);
    if (!s.wanted || s.starting || s.ready)
        return;
    if (s.worker.joinable())
        s.worker.join(); // it has handed its office over already
    s.starting = true;
    // Set up first: it may set the environment, which must not race a fork, and the spare is
    // compared with the environment as it is after that.
    localContext();
    s.environment = environmentNow();
    s.worker = std::thread([&s] {
        automation::SameCpuScope::freeThread(); // started from a run, it is not part of it
        std::shared_ptr<Instance> inst;
        try {
            inst = launch(InstanceOptions{});
            inst->warmUp();
        } catch (...) {
            // No spare: the next start makes its own office and reports what fails.
        }
        std::shared_ptr<Instance> unwanted;
        {
            std::lock_guard lock(s.m);
            s.starting = false;
            (s.wanted ? s.ready : unwanted) = std::move(inst);
            s.changed.notify_all();
        }
    });
}

std::shared_ptr<Instance> Instance::start(const InstanceOptions& options)
{
    if (options == InstanceOptions{}) {
        Spare& s = spare();
        std::shared_ptr<Instance> taken, stale;
        {
            std::unique_lock lock(s.m);
            if (s.wanted) {
                // One on its way is further along than a start from here would be.
                s.changed.wait(lock, [&] { return !s.starting; });
                if (s.ready && s.ready->alive() && s.environment == environmentNow())
                    taken = std::move(s.ready);
                stale = std::move(s.ready);
            }
        }
        stale.reset();
        if (taken) {
            refillSpare();
            return taken;
        }
    }
    std::shared_ptr<Instance> inst = launch(options);
    if (options == InstanceOptions{})
        refillSpare();
    return inst;
}

void Instance::keepSpare(bool on)
{
    Spare& s = spare();
    if (!on) {
        endSpare();
        return;
    }
    {
        std::lock_guard lock(s.m);
        s.wanted = true;
        if (!s.hooked) {
            // Registered after the instances' own hook, so that it runs before it.
            {
                QMutexLocker groups(&groupsMutex());
                hookShutdown();
            }
            automation::atShutdown(endSpare);
            s.hooked = true;
        }
    }
    refillSpare();
}

void Instance::warmUp()
{
    // A first document costs an office its import filters and layout set-up; a spare pays that
    // while it waits, with a document of its own in the import format of the templates.
    const QString file = profile_ + QStringLiteral("/tmp/warm-up.docx");
    try {
        Watch watch(*this, 20000);
        Reference<css::frame::XStorable> blank(newDocument("private:factory/swriter", true), UNO_QUERY_THROW);
        blank->storeToURL(toOU(QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)),
                          props({prop("FilterName", Any(rtl::OUString("MS Word 2007 XML")))}));
        Reference<css::util::XCloseable>(blank, UNO_QUERY_THROW)->close(true);
        LoadOptions asTemplate;
        asTemplate.asTemplate = true;
        Reference<css::util::XCloseable>(load(file, asTemplate), UNO_QUERY_THROW)->close(true);
    } catch (...) {
        // Not warmed: the first document pays; an office that has gone is not handed out.
    }
    QFile::remove(file);
}

pid_t Instance::sparePid(int waitMs)
{
    Spare& s = spare();
    std::unique_lock lock(s.m);
    s.changed.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return !s.starting; });
    return s.ready && !s.starting ? s.ready->pid() : 0;
}

namespace {

void endSpare()
{
    Spare& s = spare();
    std::shared_ptr<Instance> ready;
    std::thread worker;
    {
        std::unique_lock lock(s.m);
        s.wanted = false;
        s.hooked = false;
        s.changed.wait(lock, [&] { return !s.starting; });
        ready = std::move(s.ready);
        worker = std::move(s.worker);
    }
    if (worker.joinable())
        worker.join();
    ready.reset();
}

} // namespace

Instance::~Instance()
{
    enroll(this, false);
    close();
}

void Instance::close()
{
    stopWatchdog();
    if (userOwned_ && alive() && !headless_) {
        // Left to the user, as a visible application is; only our connection goes.
        track(pid_, false);
        context_.clear();
        disposeBridge();
        return;
    }
    quit();
}

void Instance::disposeBridge()
{
    inOffice_.clear();
    if (!bridge_.is())
        return;
    Reference<css::lang::XComponent> c(bridge_, UNO_QUERY);
    bridge_.clear();
    try {
        if (c.is())
            c->dispose(); // joins the bridge's reader and writer threads
    } catch (const css::uno::Exception&) {
        // Already torn down by the other side's end.
    }
}

void Instance::startWatchdog()
{
    const pid_t group = pid_;
    watchdog_ = std::thread([this, group] {
        while (!stopWatch_.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const qint64 d = deadline_.load();
            if (d > 0 && QDateTime::currentMSecsSinceEpoch() > d) {
                ::kill(-group, SIGKILL); // the blocked call then fails: the bridge breaks
                deadline_.store(0);
            }
        }
    });
}

void Instance::stopWatchdog()
{
    stopWatch_.store(true);
    if (watchdog_.joinable())
        watchdog_.join();
}

Instance::Watch::Watch(const Instance& inst, int limitMs)
    : inst_(inst), previous_(inst.deadline_.load())
{
    const qint64 mine = QDateTime::currentMSecsSinceEpoch() + limitMs;
    // An outer watch with an earlier deadline keeps it.
    inst_.deadline_.store(previous_ > 0 ? std::min(previous_, mine) : mine);
}

Instance::Watch::~Watch() { inst_.deadline_.store(previous_); }

Reference<css::lang::XMultiComponentFactory> Instance::serviceManager() const
{
    checkAlive();
    return guarded(QStringLiteral("service manager"), [&] { return context_->getServiceManager(); });
}

Reference<css::frame::XDesktop2> Instance::desktop() const
{
    checkAlive();
    return guarded(QStringLiteral("desktop"), [&] { return css::frame::Desktop::create(context_); });
}

Reference<css::uno::XInterface> Instance::create(const QString& service) const
{
    checkAlive();
    return guarded(service, [&] {
        Reference<css::uno::XInterface> x = context_->getServiceManager()->createInstanceWithContext(toOU(service), context_);
        if (!x.is())
            raise(automation::err::CannotCreateObject, QStringLiteral("Cannot create %1").arg(service), QStringLiteral("office"));
        return x;
    });
}

Reference<css::lang::XComponent> Instance::load(const QString& pathOrUrl, const LoadOptions& o) const
{
    checkAlive();
    const QString url = fileUrl(pathOrUrl);
    if (QUrl(url).isLocalFile() && !QFileInfo::exists(QUrl(url).toLocalFile()))
        raise(err::FileNotFound, QStringLiteral("This file could not be found: %1").arg(pathOrUrl), QStringLiteral("office"));
    Reference<css::lang::XComponent> doc;
    try {
        Sequence<css::beans::PropertyValue> args = props({
            prop("Hidden", Any(o.hidden)),
            prop("AsTemplate", Any(o.asTemplate)),
            prop("ReadOnly", Any(o.readOnly)),
            prop("MacroExecutionMode", Any(o.allowMacros ? css::document::MacroExecMode::ALWAYS_EXECUTE_NO_WARN
                                                         : css::document::MacroExecMode::NEVER_EXECUTE)),
            prop("UpdateDocMode", Any(o.allowMacros ? css::document::UpdateDocMode::QUIET_UPDATE
                                                    : css::document::UpdateDocMode::NO_UPDATE)),
        });
        if (!o.filterName.isEmpty()) {
            args.realloc(args.getLength() + 1);
            args.getArray()[args.getLength() - 1] = prop("FilterName", Any(toOU(o.filterName)));
        }
        Reference<css::frame::XComponentLoader> loader(desktop(), UNO_QUERY_THROW);
        Watch watch(*this, 60000);
        doc = loader->loadComponentFromURL(toOU(url), rtl::OUString("_blank"), 0, args);
    } catch (const css::lang::DisposedException&) {
        raiseGone(QStringLiteral("open %1").arg(pathOrUrl));
    } catch (const css::uno::Exception& e) {
        if (!alive())
            raise(err::ServerUnavailable, QStringLiteral("The office instance is no longer available (open %1)").arg(pathOrUrl),
                  QStringLiteral("office"));
        raise(err::CannotOpen, QStringLiteral("The document cannot be opened: %1 (%2)").arg(pathOrUrl, toQ(e.Message)),
              QStringLiteral("office"));
    }
    if (!doc.is()) {
        checkAlive();
        raise(err::CannotOpen, QStringLiteral("The document cannot be opened: %1").arg(pathOrUrl), QStringLiteral("office"));
    }
    return doc;
}

Reference<css::lang::XComponent> Instance::newDocument(const char* factoryUrl, bool hidden) const
{
    checkAlive();
    return guarded(QStringLiteral("new document"), [&] {
        Reference<css::frame::XComponentLoader> loader(desktop(), UNO_QUERY_THROW);
        Reference<css::lang::XComponent> doc = loader->loadComponentFromURL(
            rtl::OUString::createFromAscii(factoryUrl), rtl::OUString("_blank"), 0,
            props({prop("Hidden", Any(hidden || headless_))}));
        if (!doc.is())
            raise(err::CannotOpen, QStringLiteral("Cannot create a new document"), QStringLiteral("office"));
        return doc;
    });
}

Reference<css::uno::XInterface> Instance::inOffice() const
{
    if (!inOfficeAsked_) {
        inOfficeAsked_ = true;
        try {
            inOffice_ = create(QStringLiteral("org.quillmar.InOffice"));
        } catch (const automation::AutomationError&) {
            inOffice_.clear();
        }
    }
    return inOffice_;
}

bool Instance::alive() const
{
    if (exited_ || pid_ <= 0)
        return false;
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_ || (r < 0 && errno == ECHILD)) {
        const_cast<Instance*>(this)->exited_ = true;
        return false;
    }
    return true;
}

void Instance::checkAlive() const
{
    if (!alive() || !context_.is())
        raise(err::ServerUnavailable, QStringLiteral("The remote server machine does not exist or is unavailable"),
              QStringLiteral("office"));
}

QStringList Instance::groupProcesses(pid_t group)
{
    QStringList out;
    if (group <= 0)
        return out;
    const QStringList procs = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& p : procs) {
        bool num = false;
        p.toInt(&num);
        if (!num)
            continue;
        QFile f(QStringLiteral("/proc/%1/stat").arg(p));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = f.readAll();
        // pid (comm) state ppid pgrp ...; comm may hold blanks, so read behind its closing ")".
        const int close = stat.lastIndexOf(')');
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() > 2 && fields[2].toInt() == group && fields[0] != "Z" && fields[0] != "X")
            out << p;
    }
    return out;
}

QStringList Instance::officePipeFiles(pid_t group)
{
    QSet<QByteArray> inodes;
    for (const QString& p : groupProcesses(group)) {
        const QString fdDir = QStringLiteral("/proc/%1/fd").arg(p);
        for (const QString& fd : QDir(fdDir).entryList(QDir::System | QDir::NoDotAndDotDot)) {
            char link[64];
            const ssize_t n = ::readlink((fdDir + QLatin1Char('/') + fd).toLocal8Bit().constData(), link, sizeof link);
            if (n > 9 && std::strncmp(link, "socket:[", 8) == 0)
                inodes.insert(QByteArray(link + 8, int(n) - 9));
        }
    }
    QStringList out;
    QFile unix(QStringLiteral("/proc/net/unix"));
    if (inodes.isEmpty() || !unix.open(QIODevice::ReadOnly))
        return out;
    // Num RefCount Protocol Flags Type St Inode Path
    for (const QByteArray& line : unix.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 8 || !inodes.contains(f[6]))
            continue;
        const QString path = QString::fromLocal8Bit(f[7]);
        // A connection accepted on a pipe is listed under its name as well.
        if (QFileInfo(path).fileName().startsWith(QLatin1String("OSL_PIPE_")) && !out.contains(path))
            out << path;
    }
    return out;
}

bool Instance::groupRunning(pid_t group) { return !groupProcesses(group).isEmpty(); }

void Instance::reap(int waitMs, int pollMs)
{
    const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + waitMs;
    while ((alive() || groupRunning(pid_)) && QDateTime::currentMSecsSinceEpoch() < deadline)
        QThread::msleep(pollMs);
}

void Instance::killGroup()
{
    if (pid_ <= 0)
        return;
    ::kill(-pid_, SIGTERM);
    reap(2000);
    ::kill(-pid_, SIGKILL); // helpers of the main process as well
    reap(2000);
}

void Instance::quit()
{
    // A copy whose office is gone can only be released while the UNO runtime still stands; letting
    // it live on until static destruction crashed the program at exit.
    if (ClipContent& clip = clipboard(); clip.transferable.is()) {
        const auto source = clip.source.lock();
        if (!source || source.get() == this)
            clip = ClipContent{};
    }
    if (pid_ > 0 && !ended_) {
        ended_ = true; // a second quit must not signal a group whose id may be reused by now
        // The office leaves the files of its pipes behind, however it ends.
        const QStringList pipes = officePipeFiles(pid_);
        bool agreed = false;
        if (alive() && context_.is()) {
            try {
                Watch watch(*this, 15000);
                agreed = desktop()->terminate();
            } catch (...) {
                // The process often goes before it can answer; the group kill below settles it.
            }
            // Once it has agreed, its documents are closed and printed; what it would still do is
            // tidy a profile and a temporary folder that go with it anyway, so it is not waited for.
            if (!agreed)
                reap(10000);
        }
        if (agreed) {
            ::kill(-pid_, SIGKILL);
            reap(2000, 5);
        }
        killGroup();
        track(pid_, false);
        if (!pipes.isEmpty() && !groupRunning(pid_)) {
            for (const QString& p : pipes) {
                struct stat st {};
                if (::lstat(p.toLocal8Bit().constData(), &st) == 0 && S_ISSOCK(st.st_mode))
                    ::unlink(p.toLocal8Bit().constData());
            }
        }
    }
    context_.clear();
    disposeBridge();
    if (!profile_.isEmpty()) {
        QDir(profile_).removeRecursively();
        profile_.clear();
    }
}

void dropAtShutdown(std::weak_ptr<void> owner, std::function<void()> drop)
{
    QMutexLocker lock(&groupsMutex());
    hookShutdown();
    auto& l = droppers();
    l.erase(std::remove_if(l.begin(), l.end(), [](const Dropper& d) { return d.first.expired(); }), l.end());
    l.append({std::move(owner), std::move(drop)});
}

QString defaultPrinterName() { return spooler::defaultPrinter(); }

long printOnDefaultPrinter(const Reference<css::uno::XInterface>& printable,
                           const Sequence<css::beans::PropertyValue>& options, const QString& title,
                           QString* printerSet)
{
    const QString printer = defaultPrinterName();
    if (printer.isEmpty())
        raise(4605, QStringLiteral("There is no default printer."), QStringLiteral("PrintOut"));
    QTemporaryFile out(QDir::tempPath() + QStringLiteral("/quillmar-print-XXXXXX.prn"));
    if (!out.open())
        raise(automation::err::PermissionDenied, QStringLiteral("Cannot write a temporary file"), QStringLiteral("PrintOut"));
    out.close();
    Reference<css::view::XPrintable> p(printable, UNO_QUERY_THROW);
    // The office knows queues, not instances: the instance's options come with the spooler job.
    const QString queue = printer.section(QLatin1Char('/'), 0, 0);
    if (!printerSet || *printerSet != queue) {
        if (printerSet)
            printerSet->clear(); // until the office has taken it
        p->setPrinter(props({prop("Name", Any(toOU(queue)))}));
        if (printerSet)
            *printerSet = queue;
    }
    Sequence<css::beans::PropertyValue> opts(options);
    opts.realloc(opts.getLength() + 2);
    opts.getArray()[opts.getLength() - 2] = prop("Wait", Any(true));
    opts.getArray()[opts.getLength() - 1] = prop("FileName", Any(toOU(out.fileName())));
    p->print(opts);
    if (QFileInfo(out.fileName()).size() == 0)
        raise(4605, QStringLiteral("The office printed nothing for %1.").arg(title), QStringLiteral("PrintOut"));
    return spooler::printFile(out.fileName(), title, printer);
}

ClipContent& clipboard()
{
    // Never destroyed: a copy from an office still running at exit must not be released over a
    // bridge that is already torn down.
    static ClipContent* c = new ClipContent;
    return *c;
}

QByteArray clipboardData(const QString& mimeType)
{
    Reference<css::datatransfer::XTransferable> t(clipboard().transferable, UNO_QUERY);
    if (!t.is())
        return {};
    return guarded(QStringLiteral("read the copy"), [&]() -> QByteArray {
        const auto flavors = t->getTransferDataFlavors();
        for (const auto& f : flavors) {
            if (!toQ(f.MimeType).startsWith(mimeType, Qt::CaseInsensitive))
                continue;
            Any a = t->getTransferData(f);
            Sequence<sal_Int8> bytes;
            rtl::OUString text;
            if (a >>= bytes)
                return QByteArray(reinterpret_cast<const char*>(bytes.getConstArray()), bytes.getLength());
            if (a >>= text)
                return toQ(text).toUtf8();
        }
        return {};
    });
}

} // namespace qm::office
