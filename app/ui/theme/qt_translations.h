#pragma once

// Qt's own texts (file dialogs, standard buttons, the edit menu of text
// fields) follow the interface language: Chinese installs Qt's Simplified
// Chinese catalogue, English removes it and Qt shows its built-in texts.
// Installing the same language again does nothing. UI thread only.
void followQtTranslations(bool english);

// Whether Qt's Chinese catalogue is installed now.
bool qtTranslationsInstalled();
