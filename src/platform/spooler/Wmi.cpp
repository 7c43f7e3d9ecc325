/*
 * Answers a late-bound query for print jobs with a snapshot of the spooler's list. The moniker
 * factory hands out a Service, whose ExecQuery checks the query text, calls printJobs() and wraps
 * the result in a JobSet of JobObjects. Scripts then count, index or enumerate the set and read
 * job properties by name. The wrappers hold copies, so a later change to a job shows up only after
 * a new query.
 */
#include "platform/spooler/Wmi.h"

#include "platform/automation/CreateObject.h"
#include "platform/spooler/Spooler.h"

#include <QRegularExpression>

namespace qm::spooler {

namespace {

using automation::Args;
using automation::DispatchTable;
using automation::Object;
using automation::ObjectPtr;
using automation::Variant;

// Written as a signed number because the hex form would be positive in a 64-bit long: 0x80041017 -
// 0x100000000 = -2147217385.
constexpr long wbemInvalidQuery = -2147217385; // 0x80041017

class JobObject : public Object {
public:
    explicit JobObject(PrintJob j) : job_(std::move(j)) {}
    QString typeName() const override { return QStringLiteral("SWbemObject"); }
    Variant get(const QString& member, const Args& args) override { return table().get(*this, member, args); }
    // A property may also be reached through call syntax, so both routes end in the same table.
    Variant call(const QString& member, const Args& args) override { return get(member, args); }

private:
    static const DispatchTable<JobObject>& table()
    {
        // Built on first use and shared by all jobs; the lambdas therefore take the object as a
        // parameter and capture nothing.
        static const DispatchTable<JobObject> t = [] {
            DispatchTable<JobObject> d;
            d.prop(QStringLiteral("Document"), [](JobObject& o, const Args&) { return Variant(o.job_.Document); });
            d.prop(QStringLiteral("JobId"), [](JobObject& o, const Args&) { return Variant(o.job_.JobId); });
            d.prop(QStringLiteral("Name"), [](JobObject& o, const Args&) { return Variant(o.job_.Name); });
            d.prop(QStringLiteral("Owner"), [](JobObject& o, const Args&) { return Variant(o.job_.Owner); });
            d.prop(QStringLiteral("HostPrintQueue"), [](JobObject& o, const Args&) { return Variant(o.job_.HostPrinterName); });
            d.prop(QStringLiteral("Status"), [](JobObject& o, const Args&) { return Variant(o.job_.Status); });
            d.prop(QStringLiteral("JobStatus"), [](JobObject& o, const Args&) { return Variant(o.job_.Status); });
            // PrintJob counts kilobytes, this property bytes: 3 becomes 3072. Widening to long
            // before multiplying keeps a large job from overflowing int where long is wider.
            d.prop(QStringLiteral("Size"), [](JobObject& o, const Args&) { return Variant(long(o.job_.Size) * 1024); });
            return d;
        }();
        return t;
    }
    PrintJob job_;
};

class JobSet : public Object {
public:
    explicit JobSet(QList<Variant> items) : items_(std::move(items)) {}
    QString typeName() const override { return QStringLiteral("SWbemObjectSet"); }
    Variant get(const QString& member, const Args& args) override
    {
        if (member.compare(QLatin1String("Count"), Qt::CaseInsensitive) == 0)
            return Variant(long(items_.size()));
        if (member.compare(QLatin1String("ItemIndex"), Qt::CaseInsensitive) == 0) {
            // The index counts from zero: with three jobs 0 to 2 are valid and 3 raises, as does
            // any index into an empty set.
            const long i = automation::arg(args, 0).toLong();
            if (i < 0 || i >= items_.size())
                automation::raise(automation::err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
            return items_[i];
        }
        return Object::get(member, args);
    }
    Variant call(const QString& member, const Args& args) override { return get(member, args); }
    QList<Variant> enumerate() override { return items_; }

private:
    QList<Variant> items_;
};

class Service : public Object {
public:
    QString typeName() const override { return QStringLiteral("SWbemServices"); }
    Variant get(const QString& member, const Args& args) override
    {
        if (member.compare(QLatin1String("ExecQuery"), Qt::CaseInsensitive) == 0)
            return execQuery(automation::arg(args, 0).toString());
        return Object::get(member, args);
    }
    Variant call(const QString& member, const Args& args) override { return get(member, args); }

private:
    static Variant execQuery(const QString& query)
    {
        // Letter case and spacing are free, but the pattern is anchored at both ends, so a
        // trailing WHERE clause raises instead of being silently ignored.
        static const QRegularExpression allJobs(
            QStringLiteral("^\\s*SELECT\\s+\\*\\s+FROM\\s+Win32_PrintJob\\s*$"),
            QRegularExpression::CaseInsensitiveOption);
        if (!allJobs.match(query).hasMatch())
            automation::raise(wbemInvalidQuery, QStringLiteral("Invalid query: %1").arg(query),
                              QStringLiteral("SWbemServices"));
        // An error raised by printJobs() passes through to the caller; having no jobs is no error
        // and gives a set with Count 0.
        QList<Variant> items;
        for (const PrintJob& j : printJobs())
            items.append(Variant(ObjectPtr(std::make_shared<JobObject>(j))));
        return Variant(ObjectPtr(std::make_shared<JobSet>(std::move(items))));
    }
};

} // namespace

ObjectPtr wmiService() { return std::make_shared<Service>(); }

void RegisterWmiMoniker()
{
    const auto factory = [](const automation::CreateRequest&) -> ObjectPtr { return wmiService(); };
    automation::RegisterProgId(QString::fromLatin1(wmiMoniker), factory);
    automation::RegisterProgId(QStringLiteral("winmgmts:"), factory);
}

} // namespace qm::spooler
