/*
 * Maps view types to factories and gives each new view a private channel: the factory gets the
 * host end, the caller the application end. A counter numbers the views and names their channels,
 * and the widget's destruction retires the channel.
 */
#include "channel/platform_view_registry.h"

#include <QPointer>
#include <QWidget>

PlatformViewRegistry::PlatformViewRegistry(ChannelMessenger *messenger, QObject *parent)
    : QObject(parent)
    , m_messenger(messenger)
{
}

void PlatformViewRegistry::registerViewFactory(const QString &viewType, const QString &channelPrefix,
                                               std::unique_ptr<PlatformViewFactory> factory)
{
    // Registering a type again replaces its entry. The factory is kept in a shared_ptr because
    // QHash needs values it can copy.
    m_factories.insert(viewType, Entry{channelPrefix, std::shared_ptr<PlatformViewFactory>(std::move(factory))});
}

bool PlatformViewRegistry::hasViewType(const QString &viewType) const
{
    return m_factories.contains(viewType);
}

PlatformView PlatformViewRegistry::createView(const QString &viewType, const QVariantMap &creationArguments)
{
    const auto it = m_factories.constFind(viewType);
    if (it == m_factories.constEnd())
        return PlatformView{nullptr, -1, MethodChannel(m_messenger, QString(), ChannelSide::App)};

    // With the prefix "pdf_" the first view gets id 0 and channel "pdf_0". The id is used up even
    // when the factory returns null.
    const qint64 id = m_nextId++;
    const QString channelName = it->channelPrefix + QString::number(id);
    const MethodChannel hostChannel(m_messenger, channelName, ChannelSide::Host);
    QWidget *widget = it->factory->create(id, creationArguments, hostChannel);
    if (widget) {
        QPointer<ChannelMessenger> messenger(m_messenger);
        QObject::connect(widget, &QObject::destroyed, m_messenger, [messenger, channelName] {
            if (!messenger)
                return;
            // A call still on its way to the gone view gets null, not "not
            // implemented": the channel was known, only its view is over.
            messenger->setHandler(ChannelSide::Host, channelName,
                                  [](const MethodCall &, const MethodResult &result) { result.success(); });
            // An empty handler removes the entry, so a host call to the gone view's application
            // side is answered "not implemented".
            messenger->setHandler(ChannelSide::App, channelName, {});
        });
    }
    // Without a widget the id is -1, as for an unknown type, but the channel keeps its name.
    return PlatformView{widget, widget ? id : -1, MethodChannel(m_messenger, channelName, ChannelSide::App)};
}
