#pragma once

#include <QString>
#include <optional>

// A TeX formula split into its body and the label of its first "\tag{…}".
struct MathTag {
    std::optional<QString> tag{}; // trimmed; absent when there is none or it is blank
    QString body{};               // the TeX without any "\tag{…}", trimmed

    friend bool operator==(const MathTag &, const MathTag &) = default;
};

MathTag stripMathTag(const QString &tex);
