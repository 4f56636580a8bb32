/*
 * Turns a list of named tensors into a JSON description and a raw float file, and builds one
 * network whose weights are worked out by hand. json and weights walk the same list in the same
 * order, and that shared order is what ties an offset to its data. A test can take the network
 * from letterCopy, change a tensor in place and then call write, which stores the state of that
 * moment.
 */
#include "tests/engine/oov_fixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace OovFixture {

// An unknown name is recorded as a test failure but does not stop the test, so the caller still
// gets a tensor to work on: a static one, empty at first and shared by later misses. A reference
// to a found tensor points into the list, and a later add may move it.
Tensor &Network::tensor(const QString &name)
{
    for (Tensor &t : tensors) {
        if (t.name == name)
            return t;
    }
    ADD_FAILURE() << "no tensor " << name.toStdString();
    static Tensor none;
    return none;
}

void Network::add(const QString &name, std::vector<float> values, QList<qint64> shape)
{
    // The size is read before values is moved away below. A given shape is stored as it is, so its
    // product has to match the number of values.
    if (shape.isEmpty())
        shape = {qint64(values.size())};
    tensors.append(Tensor{name, shape, std::move(values)});
}

QByteArray json(const Network &network)
{
    QJsonObject tensors;
    // Counts floats, not bytes: tensors of 6 and 4 values get offsets 0 and 6, and the second
    // starts at byte 24 of the weights. QJsonObject sorts its keys, so the order in the JSON text
    // says nothing about the storage order.
    qint64 offset = 0;
    for (const Tensor &t : network.tensors) {
        QJsonArray shape;
        for (qint64 dim : t.shape)
            shape.append(dim);
        tensors.insert(t.name, QJsonObject{{u"shape"_s, shape}, {u"offset"_s, offset}});
        offset += qint64(t.values.size());
    }
    const QJsonObject root{
        {u"letters"_s, network.letters},
        {u"symbols"_s, QJsonArray::fromStringList(network.symbols)},
        {u"slots"_s, network.slotCount},
        {u"tensors"_s, tensors},
    };
    return QJsonDocument(root).toJson();
}

QByteArray weights(const Network &network)
{
    QByteArray bytes;
    for (const Tensor &t : network.tensors) {
        for (float value : t.values) {
            char le[sizeof(float)];
            qToLittleEndian(value, le);
            bytes.append(le, sizeof(float));
        }
    }
    return bytes;
}

void writeFile(const QString &dir, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(dir);
    QFile file(dir + u'/' + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << name.toStdString();
}

void write(const QString &dir, const Network &network)
{
    writeFile(dir, u"g2p.json"_s, json(network));
    writeFile(dir, u"g2p.bin"_s, weights(network));
}

Network letterCopy(const QString &letters, const QStringList &symbols, const QList<int> &classOf, int slotCount,
                   int layers)
{
    // Inputs are one-hot: dimension x for letter index x (1 to L, 0 unused)
    // and dimension L + 1 for a frame after a letter's first.
    const qsizetype l = letters.size();
    // For "cat" l is 3, so d is 5 (0 unused, 1 to 3 the letters, 4 the marker) and v is 4 (the
    // blank and three symbols).
    const qsizetype d = l + 2;
    const qsizetype h = d;
    const qsizetype v = symbols.size() + 1;
    const qsizetype marker = l + 1;

    Network network;
    network.letters = letters;
    network.symbols = symbols;
    network.slotCount = slotCount;

    std::vector<float> embed(std::size_t((l + 1) * d), 0.0f);
    for (qsizetype x = 1; x <= l; ++x)
        embed[std::size_t(x * d + x)] = 1.0f;
    network.add(u"embed__weight"_s, embed, {l + 1, d});
    // Row 0 stays zero, so a letter's first frame carries no marker.
    std::vector<float> slot(std::size_t(slotCount * d), 0.0f);
    for (int j = 1; j < slotCount; ++j)
        slot[std::size_t(j * d + marker)] = 1.0f;
    network.add(u"slot"_s, slot, {slotCount, d});

    // The reset gate is unused and the update gate is shut (bias -30), so the
    // state is the new gate: tanh(20 x), which is exactly 1 for a 1 and 0
    // for a 0.
    std::vector<float> inputBias(std::size_t(3 * h), 0.0f);
    // The gates lie in blocks of h entries: reset, update, new. With h = 5 the update gate's
    // biases are entries 5 to 9.
    for (qsizetype u = 0; u < h; ++u)
        inputBias[std::size_t(h + u)] = -30.0f;
    for (int layer = 0; layer < layers; ++layer) {
        // Later layers read both directions of the layer below side by side, hence the 2 * h
        // columns.
        const qsizetype input = layer == 0 ? d : 2 * h;
        std::vector<float> inputWeights(std::size_t(3 * h * input), 0.0f);
        for (qsizetype u = 0; u < h; ++u)
            inputWeights[std::size_t((2 * h + u) * input + u)] = 20.0f;
        const QString l = QString::number(layer);
        for (const QString &suffix : {QString(), u"_reverse"_s}) {
            network.add(u"gru__weight_ih_l"_s + l + suffix, inputWeights, {3 * h, input});
            // Zero recurrent weights keep a frame's state independent of its neighbours, so both
            // directions hold the same code.
            network.add(u"gru__weight_hh_l"_s + l + suffix, std::vector<float>(std::size_t(3 * h * h), 0.0f),
                        {3 * h, h});
            network.add(u"gru__bias_ih_l"_s + l + suffix, inputBias);
            network.add(u"gru__bias_hh_l"_s + l + suffix, std::vector<float>(std::size_t(3 * h), 0.0f));
        }
    }

    // A letter frame scores 1 for its class, the blank 0.5; a later slot
    // frame scores 2.5 for the blank.
    std::vector<float> out(std::size_t(v * 2 * h), 0.0f);
    // Sets the weight for both directions, so a value counts twice: 0.5 gives a letter's class 1,
    // and 1.0 plus the bias gives the blank 2.5.
    const auto set = [&](qsizetype c, qsizetype m, float value) {
        out[std::size_t(c * 2 * h + m)] += value;
        out[std::size_t(c * 2 * h + h + m)] += value;
    };
    // classOf.value gives 0, the blank, for a letter beyond the end of classOf. Classes index out
    // directly and must not exceed symbols.size().
    for (qsizetype x = 1; x <= l; ++x)
        set(classOf.value(x - 1), x, 0.5f);
    set(0, marker, 1.0f);
    network.add(u"out__weight"_s, out, {v, 2 * h});
    std::vector<float> bias(std::size_t(v), 0.0f);
    bias[0] = 0.5f;
    network.add(u"out__bias"_s, bias);
    return network;
}

} // namespace OovFixture
