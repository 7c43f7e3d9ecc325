/*
 * Builds the exception that carries an automation failure to its caller; the two named helpers
 * choose number and text, then go through raise(), which holds the throw.
 */
#include "platform/automation/Error.h"

namespace qm::automation {

// Members are set in declaration order, so what_ formats number_ and description_ after both are
// filled; by then the description parameter has been moved from.
AutomationError::AutomationError(long number, QString description, QString source)
    : number_(number), description_(std::move(description)), source_(std::move(source)),
      what_(QStringLiteral("automation error %1: %2").arg(number_).arg(description_).toStdString())
{
}

void raise(long number, const QString& description, const QString& source)
{
    throw AutomationError(number, description, source);
}

void raiseNoSuchMember(const QString& typeName, const QString& member)
{
    raise(err::NoSuchMember, QStringLiteral("Object doesn't support this property or method"),
          typeName + QLatin1Char('.') + member);
}

void raiseObjectNotSet(const QString& member)
{
    raise(err::ObjectNotSet, QStringLiteral("Object variable or With block variable not set"), member);
}

} // namespace qm::automation
