#pragma once

#include <QObject>
#include <utility>

// The signal half of ValueNotifier (templates cannot declare signals).
class ValueNotifierBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Tells listeners the value changed even when it compares equal.
    void notifyListeners() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();
};

// A value that tells its listeners when it changes. Setting an equal value
// notifies nobody.
template <typename T>
class ValueNotifier : public ValueNotifierBase {
public:
    explicit ValueNotifier(T initial = T(), QObject *parent = nullptr)
        : ValueNotifierBase(parent)
        , m_value(std::move(initial))
    {
    }

    const T &value() const { return m_value; }

    // Returns true when the value changed (and listeners were told).
    bool setValue(T value)
    {
        if (value == m_value)
            return false;
        m_value = std::move(value);
        notifyListeners();
        return true;
    }

private:
    T m_value;
};
