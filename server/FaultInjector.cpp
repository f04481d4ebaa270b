#include "server/FaultInjector.h"

#include "core/VanError.h"

#include <QUrlQuery>

namespace {

struct KindName {
    FaultRule::Kind kind;
    const char* name;
};
constexpr KindName kKinds[] = {
    {FaultRule::Kind::Delay, "delay"}, {FaultRule::Kind::Empty, "empty"}, {FaultRule::Kind::Html, "html"},
    {FaultRule::Kind::Short, "short"}, {FaultRule::Kind::Drop, "drop"},   {FaultRule::Kind::Error, "error"},
    {FaultRule::Kind::Reply, "reply"}, {FaultRule::Kind::Replace, "replace"}, {FaultRule::Kind::Crash, "crash"},
};

int wholeNumber(const QString& text, const char* field)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < -1)
        Raise(VbErr::InvalidProcedureCall, QStringLiteral("Fault rule: \"%1\" is no count for %2.").arg(text, QLatin1String(field)));
    return n;
}

} // namespace

FaultRule FaultRule::parse(const QString& spec)
{
    FaultRule rule;
    bool haveKind = false;
    const QUrlQuery query(spec);
    for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
        const QString k = key.toLower();
        if (k == QLatin1String("function")) {
            rule.function = value;
        } else if (k == QLatin1String("kind")) {
            haveKind = false;
            for (const auto& kn : kKinds)
                if (value.compare(QLatin1String(kn.name), Qt::CaseInsensitive) == 0) {
                    rule.kind = kn.kind;
                    haveKind = true;
                }
            if (!haveKind)
                Raise(VbErr::InvalidProcedureCall, QStringLiteral("Fault rule: unknown kind \"%1\".").arg(value));
        } else if (k == QLatin1String("arg")) {
            rule.arg = value;
        } else if (k == QLatin1String("with")) {
            rule.with = value;
        } else if (k == QLatin1String("count")) {
            rule.count = wholeNumber(value, "count");
        } else if (k == QLatin1String("after")) {
            rule.after = std::max(0, wholeNumber(value, "after"));
        } else if (k == QLatin1String("when")) {
            rule.afterHandling = value.compare(QLatin1String("after"), Qt::CaseInsensitive) == 0;
            rule.atNewStore = value.compare(QLatin1String("newstore"), Qt::CaseInsensitive) == 0;
            if (!rule.afterHandling && !rule.atNewStore && value.compare(QLatin1String("before"), Qt::CaseInsensitive) != 0)
                Raise(VbErr::InvalidProcedureCall, QStringLiteral("Fault rule: \"when\" is before, after or newstore."));
        } else if (k == QLatin1String("close")) {
            rule.closes = value == QLatin1String("1");
            if (!rule.closes && value != QLatin1String("0"))
                Raise(VbErr::InvalidProcedureCall, QStringLiteral("Fault rule: \"close\" is 0 or 1."));
        } else {
            Raise(VbErr::InvalidProcedureCall, QStringLiteral("Fault rule: unknown field \"%1\".").arg(key));
        }
    }
    if (rule.function.isEmpty() || !haveKind)
        Raise(VbErr::InvalidProcedureCall, QStringLiteral("Fault rule: \"function\" and \"kind\" are required."));
    if (rule.atNewStore && rule.kind != Kind::Crash)
        Raise(VbErr::InvalidProcedureCall, QStringLiteral("Fault rule: only a crash comes as a new report store is made."));
    if (rule.kind == Kind::Replace && rule.arg.isEmpty())
        Raise(VbErr::InvalidProcedureCall, QStringLiteral("Fault rule: a replace needs the text to replace in \"arg\"."));
    if (rule.kind == Kind::Delay || rule.kind == Kind::Short) {
        bool ok = rule.arg.isEmpty();
        if (!ok)
            rule.arg.toInt(&ok);
        if (!ok)
            Raise(VbErr::InvalidProcedureCall, QStringLiteral("Fault rule: \"arg\" of %1 is a number.").arg(rule.describe()));
    }
    return rule;
}

QString FaultRule::describe() const
{
    QString name;
    for (const auto& kn : kKinds)
        if (kn.kind == kind)
            name = QLatin1String(kn.name);
    return function + u':' + name;
}

void FaultInjector::add(const FaultRule& rule)
{
    std::lock_guard lock(m_mutex);
    m_rules.append(rule);
}

void FaultInjector::clear()
{
    std::lock_guard lock(m_mutex);
    m_rules.clear();
}

std::optional<FaultRule> FaultInjector::take(const QString& function)
{
    std::lock_guard lock(m_mutex);
    for (qsizetype i = 0; i < m_rules.size(); ++i) {
        FaultRule& r = m_rules[i];
        if (r.function != QLatin1String("*") && r.function.compare(function, Qt::CaseInsensitive) != 0)
            continue;
        if (r.after > 0) {
            --r.after;
            continue;
        }
        if (r.count == 0) { // spent
            m_rules.removeAt(i--);
            continue;
        }
        const FaultRule fired = r;
        if (r.count > 0 && --r.count == 0)
            m_rules.removeAt(i);
        return fired;
    }
    return std::nullopt;
}
