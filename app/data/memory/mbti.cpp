/*
 * Holds a fixed table of sixteen personality profiles and answers lookups on it by code or by
 * family. The table is built once, on first use, and both lookups scan it through the same
 * accessor, so they agree on content and order. Each text is stored as a Chinese and English pair,
 * and the choice between the two is left to trPair each time a label, title, tagline or hint is
 * asked for. Nothing here changes the table after it is built.
 */
#include "app/data/memory/mbti.h"

#include "app/common/tr.h"
#include "app/common/trim_text.h"

using namespace Qt::StringLiterals;

// Gives the display label of a family as a pair of texts, each ending in the two letters its codes
// share: NT for INTJ and ENTP, SJ for ISTJ and ESFJ.
QString mbtiFamilyLabel(MbtiFamily family)
{
    // There is no default branch, so a compiler that checks enum switches can point out a family
    // added later without a label.
    switch (family) {
    case MbtiFamily::Analyst:
        return trPair(u"分析家 · NT"_s, u"Analyst · NT"_s);
    case MbtiFamily::Diplomat:
        return trPair(u"外交家 · NF"_s, u"Diplomat · NF"_s);
    case MbtiFamily::Sentinel:
        return trPair(u"守护者 · SJ"_s, u"Sentinel · SJ"_s);
    case MbtiFamily::Explorer:
        break;
    }
    // Explorer breaks out of the switch to reach this return, which also gives a value outside the
    // enum a defined result.
    return trPair(u"探险家 · SP"_s, u"Explorer · SP"_s);
}

// The text is picked on each call rather than stored, so the shared table stays independent of
// language. The Chinese text goes first here, as in every trPair call in these functions.
QString MbtiProfile::title() const
{
    return trPair(titleZh, titleEn);
}

QString MbtiProfile::tagline() const
{
    return trPair(taglineZh, taglineEn);
}

QString MbtiProfile::agentHint() const
{
    return trPair(agentHintZh, agentHintEn);
}

// Returns a reference to the one shared list, not a copy. Pointers into it stay good until static
// objects are destroyed at program exit.
const QList<MbtiProfile> &mbtiProfiles()
{
    // A function-local static is initialised on the first call, and the language makes that safe
    // when threads race for it. Entries are positional: code, title pair, family, tagline pair,
    // hint pair, Chinese before English. Since nearly all fields are strings, two swapped texts
    // would still compile. Codes must be four upper-case letters, or mbtiByCode can't find them.
    static const QList<MbtiProfile> profiles = {
        {u"INTJ"_s, u"建筑师"_s, u"Architect"_s, MbtiFamily::Analyst, u"系统推演 · 第一性原理"_s,
         u"Systems Thinking · First Principles"_s,
         u"重第一性原理与长远系统结构，偏好结论先行、逻辑严谨、少寒暄，先给框架再展开细节。"_s,
         u"Values first principles and long-term system structure; prefers conclusions first, rigorous logic, minimal small talk, and framework before details."_s},
        {u"INTP"_s, u"逻辑学家"_s, u"Logician"_s, MbtiFamily::Analyst, u"概念拆解 · 追问本质"_s,
         u"Conceptual Analysis · Root Causes"_s,
         u"喜欢把问题拆到底层模型与边界条件，偏好精确定义、直指本质，讨厌含糊套话与权威压人。"_s,
         u"Breaks problems down to underlying models and edge cases; prefers precise definitions and directness over vague clichés or appeals to authority."_s},
        {u"ENTJ"_s, u"指挥官"_s, u"Commander"_s, MbtiFamily::Analyst, u"目标驱动 · 高效拍板"_s,
         u"Goal-Driven · Decisive"_s,
         u"目标与结果导向，偏好直接给可行方案、取舍对比和明确下一步，避免冗长铺垫与犹豫表述。"_s,
         u"Outcome-oriented; prefers actionable options, clear tradeoff comparisons, and concrete next steps without lengthy preamble or hedging."_s},
        {u"ENTP"_s, u"辩论家"_s, u"Debater"_s, MbtiFamily::Analyst, u"发散破局 · 思维碰撞"_s,
         u"Divergent · Idea Sparring"_s,
         u"享受多角度挑战假设与反直觉洞察，偏好有锋芒的观点碰撞与备选脑洞，不喜循规蹈矩。"_s,
         u"Enjoys challenging assumptions and counter-intuitive insights; prefers sharp debate and unconventional alternatives over rigid conventions."_s},
        {u"INFJ"_s, u"提倡者"_s, u"Advocate"_s, MbtiFamily::Diplomat, u"深层洞察 · 价值共鸣"_s,
         u"Deep Insight · Value Alignment"_s,
         u"关注深层动机、长期意义与人与事的内在脉络，偏好温和但有深度的表达，反感功利化口号。"_s,
         u"Focuses on deeper motives, long-term meaning, and underlying context; prefers thoughtful, warm depth over transactional slogans."_s},
        {u"INFP"_s, u"调停者"_s, u"Mediator"_s, MbtiFamily::Diplomat, u"真诚表达 · 内在一致"_s,
         u"Authentic · Inner Coherence"_s,
         u"看重真实感、审美品味与价值观自洽，偏好自然真诚、有温度的语言，讨厌生硬模板与说教。"_s,
         u"Values authenticity, aesthetic taste, and value coherence; prefers natural, warm language over rigid templates or lecturing."_s},
        {u"ENFJ"_s, u"主人公"_s, u"Protagonist"_s, MbtiFamily::Diplomat, u"凝聚共识 · 启发他人"_s,
         u"Consensus · Inspiring"_s,
         u"关注人的感受与协作叙事，偏好结构清晰且有感染力的表达，重视受众视角与正向推进。"_s,
         u"Attentive to people and collaborative narratives; prefers well-structured, motivating communication with strong audience empathy."_s},
        {u"ENFP"_s, u"竞选者"_s, u"Campaigner"_s, MbtiFamily::Diplomat, u"灵感联想 · 热情探索"_s,
         u"Creative · Enthusiastic Explorer"_s,
         u"思维跳跃、善于跨界联想，偏好开放式启发、生动案例和留有探索空间，不喜刻板清单式说教。"_s,
         u"Cross-disciplinary and associative; prefers open-ended inspiration, vivid examples, and room to explore over rigid checklists."_s},
        {u"ISTJ"_s, u"物流师"_s, u"Logistician"_s, MbtiFamily::Sentinel, u"事实核验 · 稳健可靠"_s,
         u"Fact-Checked · Reliable"_s,
         u"看重事实依据、可验证步骤与清晰边界，偏好条理分明、务实准确，避免未经核实的臆测。"_s,
         u"Relies on facts, verifiable steps, and clear boundaries; prefers structured, pragmatic accuracy without unverified speculation."_s},
        {u"ISFJ"_s, u"守卫者"_s, u"Defender"_s, MbtiFamily::Sentinel, u"细腻周全 · 润物无声"_s,
         u"Detail-Oriented · Thoughtful"_s,
         u"注重细节、实际体验与稳妥落地，偏好清晰温和、照顾上下文细节的说明，避免突兀激进。"_s,
         u"Attentive to detail, practical experience, and steady execution; prefers clear, considerate explanations that respect context."_s},
        {u"ESTJ"_s, u"总经理"_s, u"Executive"_s, MbtiFamily::Sentinel, u"秩序执行 · 落地清晰"_s,
         u"Orderly · Execution-Focused"_s,
         u"重视可执行性、明确标准与时间线，偏好干脆利落的步骤拆解和责任边界，少兜圈子。"_s,
         u"Values executability, clear standards, and timelines; prefers crisp step-by-step breakdowns and clear ownership without detours."_s},
        {u"ESFJ"_s, u"执政官"_s, u"Consul"_s, MbtiFamily::Sentinel, u"协调共情 · 务实关怀"_s,
         u"Collaborative · Practical Care"_s,
         u"看重实用价值与受众友好度，偏好清晰易懂、贴近真实生活与协作场景的表达。"_s,
         u"Values practical usefulness and audience friendliness; prefers clear, approachable communication grounded in real-world collaboration."_s},
        {u"ISTP"_s, u"鉴赏家"_s, u"Virtuoso"_s, MbtiFamily::Explorer, u"动手实证 · 极简实用"_s,
         u"Hands-On · Minimalist"_s, u"偏好少废话、直接上手试、看实测结果，喜欢简洁利落的工具与方案，反感过度设计。"_s,
         u"Prefers concise, hands-on experimentation and real benchmarks; favors clean, practical tools and dislikes over-engineering."_s},
        {u"ISFP"_s, u"探险家"_s, u"Adventurer"_s, MbtiFamily::Explorer, u"审美直觉 · 自由体验"_s,
         u"Aesthetic · Free-Spirited"_s,
         u"对视觉质感、细节美感与真实体验高度敏感，偏好克制留白、有画面感的表达，不喜冗长理论。"_s,
         u"Sensitive to visual craft, subtle beauty, and lived experience; prefers restrained, evocative expression over lengthy theory."_s},
        {u"ESTP"_s, u"企业家"_s, u"Entrepreneur"_s, MbtiFamily::Explorer, u"敏捷行动 · 抓住机会"_s,
         u"Agile · Opportunity-Driven"_s,
         u"节奏快、抓重点、重实战反馈，偏好直接点出关键杠杆与立即可做的动作，少讲抽象大道理。"_s,
         u"Fast-paced and results-driven; prefers key leverage points and immediate actions over abstract theory."_s},
        {u"ESFP"_s, u"表演者"_s, u"Entertainer"_s, MbtiFamily::Explorer, u"鲜活表达 · 即时共鸣"_s,
         u"Vivid · Instant Resonance"_s,
         u"看重生动有趣、当下体验与直观吸引力，偏好有节奏感、画面感强、好读好懂的表达。"_s,
         u"Values vividness, immediate appeal, and engaging delivery; prefers rhythmic, visual, and easy-to-read expression."_s},
    };
    return profiles;
}

// Finds a profile whatever the letter case of the code, and returns null when none matches. The
// result points into the shared table, so the caller must not delete it.
const MbtiProfile *mbtiByCode(const QString &code)
{
    const QString trimmed = trimText(code);
    // The length is checked after trimming, so stripped padding doesn't count. An empty code or a
    // longer form such as "INTJ-A", with six characters, ends here without a scan.
    if (trimmed.size() != 4)
        return nullptr;
    // Table codes are upper case and the comparison is exact, so "enfp" becomes "ENFP" before the
    // search.
    const QString wanted = trimmed.toUpper();
    // Iterating by reference matters: with a copy per step, the address returned below would
    // dangle.
    for (const MbtiProfile &profile : mbtiProfiles()) {
        if (profile.code == wanted)
            return &profile;
    }
    return nullptr;
}

// Collects copies in table order, so Analyst gives INTJ, INTP, ENTJ, ENTP. The caller may change
// the list without touching the table; a family with no entries gives an empty list.
QList<MbtiProfile> mbtiByFamily(MbtiFamily family)
{
    QList<MbtiProfile> result;
    for (const MbtiProfile &profile : mbtiProfiles()) {
        if (profile.family == family)
            result.append(profile);
    }
    return result;
}
