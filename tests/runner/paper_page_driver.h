#pragma once

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <gtest/gtest.h>

// Runs scripts in a real web page from a test and waits for their values.
namespace PaperPageDriver {

// The script's value (undefined reads as an invalid QVariant).
inline QVariant run(QWebEnginePage *page, const QString &script)
{
    QVariant value;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant &result) {
        value = result;
        done = true;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 30000)) << "no answer from the page";
    return value;
}

// Waits until the script's value is true.
inline bool waitFor(QWebEnginePage *page, const QString &script)
{
    return QTest::qWaitFor([&] { return run(page, script).toBool(); }, 15000);
}

// Waits until the paper page (and its script) is loaded.
inline bool waitForPaperPage(QWebEnginePage *page)
{
    return waitFor(page, QStringLiteral("document.readyState === 'complete' && !!window.__applyAnnotations"));
}

// Selects the first occurrence of text inside the element matching
// selector (nth occurrence with nth) and releases the pointer there, as a
// user's drag would end.
inline QString selectTextScript(const QString &selector, const QString &text, int nth = 0)
{
    return QStringLiteral(R"JS((function () {
  var root = document.querySelector(%1), needle = %2, nth = %3;
  var walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
  for (var n = walker.nextNode(); n; n = walker.nextNode()) {
    var at = -1;
    while ((at = n.data.indexOf(needle, at + 1)) >= 0) {
      if (nth-- > 0) continue;
      var range = document.createRange();
      range.setStart(n, at); range.setEnd(n, at + needle.length);
      var sel = window.getSelection(); sel.removeAllRanges(); sel.addRange(range);
      n.parentElement.dispatchEvent(new MouseEvent('mouseup', {bubbles: true}));
      return true;
    }
  }
  return false;
})())JS")
        .arg(QString::fromUtf8(QJsonDocument(QJsonArray{selector}).toJson(QJsonDocument::Compact)).mid(1).chopped(1),
             QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)).mid(1).chopped(1))
        .arg(nth);
}

} // namespace PaperPageDriver
