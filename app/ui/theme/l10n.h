#pragma once

#include <QString>

// Words that many views share, each in the current interface language.
namespace L10n {

QString deleteWord();
QString cancel();
QString spaces();
QString copied();
QString exportWord();
QString close();
QString done();
QString save();
QString webClipper();
QString memory();
QString article();
// The interface's name for memos.
QString shining();
QString mindMap();
QString settings();
QString sync();
QString agentRules();
QString mindMaps();
// The interface's name for documents.
QString articles();
QString all();
QString language();
QString langSystem();
QString trash();
QString aiSettings();
QString edit();
QString retry();
QString space();

} // namespace L10n
