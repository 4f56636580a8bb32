#pragma once

#include <QByteArray>
#include <QString>

// espeak-ng's own text-to-phonemes path through its C API, without
// synthesis: text normalisation, dictionary lookup and its letter-to-sound
// rules, clause by clause, as the anchor of the front-end benchmark.
class EspeakPhonemes {
public:
    // Initialises the library with the given voice ("en-us"). ok() tells
    // whether that worked; error() says why not.
    explicit EspeakPhonemes(const char *voice);
    ~EspeakPhonemes();
    EspeakPhonemes(const EspeakPhonemes &) = delete;
    EspeakPhonemes &operator=(const EspeakPhonemes &) = delete;

    bool ok() const { return m_ok; }
    const QString &error() const { return m_error; }

    // Phonemes of the whole UTF-8 text; returns the number of phoneme bytes
    // written, so that the work cannot be skipped.
    qsizetype phonemize(const QByteArray &utf8) const;

private:
    bool m_ok = false;
    QString m_error;
};
