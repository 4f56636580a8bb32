/*
 * Compares the rules note with each agent's file and rewrites the files that differ. Both
 * directions go through normalize, so what publish writes is the same text that inspect later
 * compares against. Lists are worked through one target after another, each awaited before the
 * next starts.
 */
#include "app/agents/rules_publisher.h"

#include "app/agents/agent_file.h"
#include "app/common/app_error.h"
#include "app/common/tr.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace RulesPublisher {

QString normalize(const QString &rules)
{
    QString text = rules;
    // Pairs go first: replacing lone carriage returns before them would turn one CRLF into two
    // line feeds. "a\r\nb \r" ends up as "a\nb\n".
    text.replace(u"\r\n"_s, u"\n"_s);
    text.replace(u'\r', u'\n');
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text + u'\n';
}

QCoro::Task<RuleInspection> inspect(AgentTarget target, QString rules)
{
    RuleInspection inspection{target, RuleStatus::Missing, std::nullopt};
    if (!QFileInfo(target.path).isFile())
        co_return inspection;
    try {
        // The file's text is compared as it stands, so a file holding "a" without the final line
        // feed counts as Different.
        inspection.status =
            AgentFile::readText(target.path) == normalize(rules) ? RuleStatus::Synced : RuleStatus::Different;
    } catch (const AppError &e) {
        inspection.error = e.message();
    }
    co_return inspection;
}

QCoro::Task<QList<RuleInspection>> inspectAll(QList<AgentTarget> targets, QString rules)
{
    QList<RuleInspection> inspections;
    for (const AgentTarget &target : targets) {
        auto one = inspect(target, rules);
        inspections.append(co_await one);
    }
    co_return inspections;
}

QCoro::Task<> publish(AgentTarget target, QString rules)
{
    const QString text = normalize(rules);
    if (text.trimmed().isEmpty())
        throw InvalidArgumentError(
            trPair(u"规则是空的，先写点东西再分发"_s, u"Rules are empty; write something before publishing"_s));
    const std::optional<QString> oldText =
        QFileInfo(target.path).isFile() ? std::optional(AgentFile::readText(target.path)) : std::nullopt;
    AgentFile::replaceText(target.path, oldText, text);
    co_return;
}

QCoro::Task<int> publishAll(QList<RuleInspection> inspections, QString rules)
{
    int published = 0;
    for (const RuleInspection &inspection : inspections) {
        // Trusts the status from the earlier inspection. A target that could not be read is
        // Missing and is therefore attempted.
        if (inspection.status == RuleStatus::Synced)
            continue;
        // A throw here ends the loop and loses the count, while files written before it stay
        // written.
        auto one = publish(inspection.target, rules);
        co_await one;
        ++published;
    }
    co_return published;
}

} // namespace RulesPublisher
