#pragma once

#include <QString>

class QLabel;
class QWidget;

// The spaced verification code in the fixed-width face, semibold with a
// letter spacing of 2, at px logical pixels (object name "verifyCode").
QLabel *verifyCodeLabel(const QString &spacedCode, int px);

// A rounded box with caption above the code (object name "verifyCodeBox").
QWidget *codeBox(const QString &caption, const QString &spacedCode, int px);
