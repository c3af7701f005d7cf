#include "model/ComplexRows.h"

#include <QStringList>

#include <cstddef>

namespace {

// The members behind the fields, in field order.
constexpr QString AgentRow::*kAgentFields[] = {&AgentRow::name, &AgentRow::ip, &AgentRow::port, &AgentRow::exec};
constexpr QString StationRow::*kStationFields[] = {&StationRow::id, &StationRow::ip, &StationRow::port};
constexpr QString DdRow::*kDdFields[] = {&DdRow::name,  &DdRow::ip,       &DdRow::port1,
                                         &DdRow::port2, &DdRow::interval, &DdRow::objectName};
static_assert(std::size(kAgentFields) == AgentRow::FieldCount, "one member per agent field");
static_assert(std::size(kStationFields) == StationRow::FieldCount, "one member per station field");
static_assert(std::size(kDdFields) == DdRow::FieldCount, "one member per DD field");

template <class Row, std::size_t N>
QString textOf(const Row &row, int field, QString Row::*const (&members)[N])
{
    return field >= 0 && std::size_t(field) < N ? row.*members[field] : QString();
}

template <class Row, std::size_t N>
void setTextOf(Row &row, int field, QString Row::*const (&members)[N], const QString &text)
{
    if (field >= 0 && std::size_t(field) < N)
        row.*members[field] = text;
}

} // namespace

QString AgentRow::text(Field field) const
{
    return textOf(*this, field, kAgentFields);
}

void AgentRow::setText(Field field, const QString &text)
{
    setTextOf(*this, field, kAgentFields, text);
}

QString StationRow::text(Field field) const
{
    return textOf(*this, field, kStationFields);
}

void StationRow::setText(Field field, const QString &text)
{
    setTextOf(*this, field, kStationFields, text);
}

QString DdRow::text(Field field) const
{
    return textOf(*this, field, kDdFields);
}

void DdRow::setText(Field field, const QString &text)
{
    setTextOf(*this, field, kDdFields, text);
}

DdSettings DdSettings::of(const DdRow &row)
{
    DdSettings settings;
    settings.ip = row.ip;
    // A port that does not fit is refused, never wrapped; a missing one never binds a random port.
    QStringList problems;
    for (const QString &p : {portcheck::problem(QStringLiteral("Порт 1"), row.port1),
                             portcheck::problem(QStringLiteral("Порт 2"), row.port2)}) {
        if (!p.isEmpty())
            problems.append(p);
    }
    if (problems.isEmpty()) {
        portcheck::parse(row.port1, &settings.receivePort);
        portcheck::parse(row.port2, &settings.sendPort);
    } else {
        settings.problem = problems.join(QStringLiteral("; "));
    }
    // The operator may type a decimal comma.
    settings.interval = QString(row.interval).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    return settings;
}

void AgentRow::takeValuesOf(const AgentRow &earlier)
{
    for (QString AgentRow::*member : kAgentFields)
        this->*member = earlier.*member;
    appliedName = earlier.appliedName;
    if (problem != earlier.problem) {
        problem = earlier.problem;
        pc = earlier.pc;
    }
}

void DdRow::takeValuesOf(const DdRow &earlier)
{
    for (QString DdRow::*member : kDdFields)
        this->*member = earlier.*member;
    if (problem != earlier.problem) {
        problem = earlier.problem;
        light = earlier.light;
    }
}
