/*
 * Checks the late-bound object layer: how a Variant converts, how members are reached by name, how
 * errors become numbers, and how events and ProgIDs are tied to scopes. Counter is the object
 * under test; a call on a Variant goes by name through its dispatch table to a plain C++ member,
 * and setting Value also raises an event through its hub. Failures are thrown and caught by resume
 * or Err, which turn them into a number the tests compare.
 */
#include "platform/automation/CreateObject.h"
#include "platform/automation/Locale.h"
#include "platform/automation/Object.h"
#include "platform/automation/Ref.h"
#include "platform/automation/Resume.h"

#include <gtest/gtest.h>

using namespace qm::automation;

namespace {

// A minimal automation object with one property, one method and one event. Setting Value raises
// Changed with the new number, while Add alters the same field without raising anything.
class Counter : public Object {
public:
    QString typeName() const override { return QStringLiteral("Counter"); }
    Variant get(const QString& m, const Args& a) override { return table().get(*this, m, a); }
    void set(const QString& m, const Variant& v, const Args& a) override { table().set(*this, m, v, a); }
    Connection advise(const QString& e, EventHandler h) override { return hub.advise(e, std::move(h)); }

    int value = 0;
    EventHub hub;

private:
    static const DispatchTable<Counter>& table()
    {
        // Built once on first use and shared by all Counters, so the entries hold no object of
        // their own and get the instance as their first argument.
        static const DispatchTable<Counter> t = [] {
            DispatchTable<Counter> d;
            d.prop(QStringLiteral("Value"), [](Counter& c, const Args&) { return Variant(c.value); },
                   [](Counter& c, const Variant& v, const Args&) {
                       // The field is stored before the event is raised, so a handler that reads
                       // Value back already sees the new number.
                       c.value = v.toLong();
                       c.hub.raise(QStringLiteral("Changed"), {Variant(c.value)});
                   });
            d.method(QStringLiteral("Add"), [](Counter& c, const Args& a) {
                c.value += arg(a, 0).toLong();
                return Variant(c.value);
            });
            return d;
        }();
        return t;
    }
};

} // namespace

TEST(Variant, ConversionsFollowTheRuntime)
{
    EXPECT_EQ(Variant(true).toString(), "True");
    EXPECT_EQ(Variant().toString(), "");
    // A tie goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4, where rounding half up would
    // give 3 for the first.
    EXPECT_EQ(Variant(2.5).toLong(), 2); // half to even
    EXPECT_EQ(Variant(3.5).toLong(), 4);
    EXPECT_EQ(Variant("42").toLong(), 42);
    // True is -1 as a number, not 1 as in C++, so code that compares a converted flag with 1 would
    // fail.
    EXPECT_EQ(Variant(true).toLong(), -1);
    EXPECT_DOUBLE_EQ(Variant("1.25").toDouble(), 1.25);
    EXPECT_TRUE(Variant("True").toBool());
    EXPECT_FALSE(Variant(0).toBool());
    EXPECT_EQ(Variant(QByteArray("{\\rtf1}")).toString(), "{\\rtf1}");

    // Runs a conversion that is expected to fail and keeps just its error number. Null and
    // unparsable text are told apart: the first gives 94, the second TypeMismatch.
    auto code = [](auto f) { return resume(f).number(); };
    EXPECT_EQ(code([] { return Variant("abc").toLong(); }), err::TypeMismatch);
    EXPECT_EQ(code([] { return Variant::null().toString(); }), 94);
    EXPECT_EQ(code([] { return Variant::notADate().toDate(); }), err::TypeMismatch);
    // 3e10 is beyond the 32-bit limit of 2147483647, so it raises an error instead of wrapping
    // round.
    EXPECT_EQ(code([] { return Variant(3e10).toLong(); }), err::Overflow);
}

TEST(Variant, DatesAndTheirStates)
{
    const QDateTime d(QDate(2026, 3, 1), QTime(14, 30));
    EXPECT_TRUE(Variant(d).isDate());
    EXPECT_FALSE(Variant::notADate().isDate());
    EXPECT_TRUE(isNoDate(Variant(noDate()).toDate()));
    EXPECT_FALSE(isNoDate(d));
    // OLE day numbers: 1 Jan 1900 is 2, noon is .5.
    EXPECT_DOUBLE_EQ(Variant(QDateTime(QDate(1900, 1, 1), QTime(12, 0))).toDouble(), 2.5);
    // The way back from the number: 2 whole days after 30 Dec 1899 is 1 Jan 1900, and the half day
    // is 12:00.
    EXPECT_EQ(Variant(2.5).toDate(), QDateTime(QDate(1900, 1, 1), QTime(12, 0)));
    // Text round trip through the system's formats.
    EXPECT_EQ(Variant(Variant(d).toString()).toDate(), d);
    EXPECT_EQ(Variant(QDate(2026, 3, 1)).toString(), formatShortDate(QDate(2026, 3, 1)));
    EXPECT_TRUE(shortDatePattern().contains("yyyy"));
    EXPECT_EQ(Variant("2026-03-01T08:05:00").toDate(), QDateTime(QDate(2026, 3, 1), QTime(8, 5)));
    EXPECT_FALSE(Variant("not a date").isDate());
}

TEST(Variant, TypeNamesAndIdentity)
{
    auto c = std::make_shared<Counter>();
    // a and b hold the same Counter, while other holds a second one with equal contents. Identity
    // compares the object, not its state, so two equal plain numbers are not identical either.
    Variant a(c), b(c), other(std::make_shared<Counter>());
    EXPECT_EQ(a.typeName(), "Counter");
    EXPECT_EQ(Variant::nothing().typeName(), "Nothing");
    EXPECT_EQ(Variant("x").typeName(), "String");
    EXPECT_TRUE(a.is(b));
    EXPECT_FALSE(a.is(other));
    EXPECT_FALSE(Variant(1).is(Variant(1)));
}

TEST(Object, LateBoundMembersAndFailures)
{
    Variant c(std::make_shared<Counter>());
    c.set("value", 5); // names are case-insensitive
    EXPECT_EQ(c.get("VALUE").toLong(), 5);
    // Add works on the 5 set above, so 5 + 3 returns 8.
    EXPECT_EQ(c.call("Add", {Variant(3)}).toLong(), 8);

    auto missing = resume([&] { return c.get("Subject"); });
    EXPECT_EQ(missing.number(), err::NoSuchMember);
    EXPECT_TRUE(missing.value().isEmpty());
    EXPECT_EQ(resume([] { return Variant::nothing().get("Count"); }).number(), err::ObjectNotSet);
    // A plain number fails with another code than Nothing does, so callers can tell "not an
    // object" from "no object yet".
    EXPECT_EQ(resume([] { return Variant(5).get("Count"); }).number(), 424);
    // An object variable that holds Nothing gives no pointer to call through: 91, as a call would.
    const auto none = resume([] { return Variant::nothing().toObject()->enumerate(); });
    EXPECT_EQ(none.number(), err::ObjectNotSet);
    EXPECT_TRUE(none.value().isEmpty());
    EXPECT_EQ(resume([] { return Variant(5).toObject(); }).number(), err::TypeMismatch);
    EXPECT_EQ(c.toObject()->typeName(), "Counter");
    // A typed object variable that is empty raises the same.
    Ref<Counter> empty;
    EXPECT_EQ(resume([&] { return empty->typeName(); }).number(), err::ObjectNotSet);

    // Only automation errors are carried past; anything else is a bug and must surface.
    EXPECT_THROW(resume([]() -> int { throw std::logic_error("bug"); }), std::logic_error);

    // Err keeps the error between calls: run returns false when the call failed, and the number
    // stays until Clear, after which the Err itself tests as false.
    Err e;
    EXPECT_TRUE(e.run([&] { c.set("Value", 1); }));
    EXPECT_FALSE(e.run([&] { c.get("Nope"); }));
    EXPECT_TRUE(e.run([&] { c.get("Value"); })); // a later success keeps the last error
    EXPECT_EQ(e.Number, err::NoSuchMember);
    e.Clear();
    EXPECT_FALSE(e);
}

TEST(Object, EventsDetachWithTheirConnection)
{
    auto c = std::make_shared<Counter>();
    QList<int> seen;
    {
        // The connection owns the subscription. It ends with this block, so the 7 is recorded and
        // the later 9 is not.
        Connection conn = c->advise("Changed", [&](const Args& a) { seen << a.value(0).toLong(); });
        Variant(c).set("Value", 7);
    }
    Variant(c).set("Value", 9);
    EXPECT_EQ(seen, QList<int>{7});

    // A handler that drops another during the raise: the dropped one is not called.
    Connection second;
    // The order of subscription matters: this handler has to run first so that it can drop the
    // other while the raise is still going through the list. second is declared earlier because
    // the lambda refers to it, and it is filled only on the next line.
    Connection first = c->advise("Changed", [&](const Args&) { second.reset(); seen << 1; });
    second = c->advise("Changed", [&](const Args&) { seen << 2; });
    Variant(c).set("Value", 1);
    EXPECT_EQ(seen, (QList<int>{7, 1}));
}

TEST(CreateObject, RegistryAndOverrides)
{
    EXPECT_EQ(resume([] { return CreateObject("No.Such.Thing"); }).number(), err::CannotCreateObject);
    {
        // The override counts only while this object lives. Returning null for runningOnly plays a
        // server that is not running, so GetObject fails where CreateObject succeeds.
        ProgIdOverride o("Test.Counter", [](const CreateRequest& r) -> ObjectPtr {
            if (r.runningOnly)
                return nullptr;
            return std::make_shared<Counter>();
        });
        EXPECT_EQ(CreateObject("test.COUNTER")->typeName(), "Counter");
        EXPECT_EQ(resume([] { return GetObject("Test.Counter"); }).number(), err::CannotCreateObject);
        // A host name other than the local one is refused with its own number even though the
        // ProgID is registered, while "localhost" is served as a local request.
        EXPECT_EQ(resume([] { return CreateObject("Test.Counter", "far-away-host"); }).number(), 462);
        EXPECT_TRUE(resume([] { return CreateObject("Test.Counter", "localhost"); }).ok());
    }
    EXPECT_FALSE(IsProgIdRegistered("Test.Counter"));
}
