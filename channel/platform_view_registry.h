#pragma once

#include "channel/method_channel.h"

#include <QHash>
#include <QObject>
#include <QVariantMap>
#include <memory>

class QWidget;

// Makes the native widget of one view type. `channel` is the host side of the
// view's own channel; the factory installs its handler there.
class PlatformViewFactory {
public:
    virtual ~PlatformViewFactory() = default;
    virtual QWidget *create(qint64 viewId, const QVariantMap &creationArguments, const MethodChannel &channel) = 0;
};

// A view made for the application: the widget to embed (owned by whoever
// embeds it) and the application side of the view's channel.
struct PlatformView {
    QWidget *widget = nullptr;
    qint64 id = -1;
    MethodChannel channel;
};

// Creates native views by type on behalf of the application. Each view gets a
// fresh id and its own channel named by the type's prefix plus the id. When
// the widget is destroyed, the application side's handler is removed and
// every later call on the channel is answered with null.
class PlatformViewRegistry : public QObject {
    Q_OBJECT
public:
    explicit PlatformViewRegistry(ChannelMessenger *messenger, QObject *parent = nullptr);

    void registerViewFactory(const QString &viewType, const QString &channelPrefix,
                             std::unique_ptr<PlatformViewFactory> factory);
    bool hasViewType(const QString &viewType) const;

    // Returns a view whose widget is null when the type is unknown or the
    // factory made nothing.
    PlatformView createView(const QString &viewType, const QVariantMap &creationArguments);

private:
    struct Entry {
        QString channelPrefix;
        std::shared_ptr<PlatformViewFactory> factory;
    };
    ChannelMessenger *m_messenger;
    QHash<QString, Entry> m_factories;
    qint64 m_nextId = 0;
};
