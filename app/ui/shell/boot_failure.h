#pragma once

#include <QWidget>

// The whole-window screen shown when the notes database cannot be opened: the
// error and the data folder, both selectable, and nothing else to do.
class BootFailure : public QWidget {
    Q_OBJECT
public:
    // `message` is the error's own text; `rootPath` the data folder as shown.
    BootFailure(const QString &message, const QString &rootPath, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
