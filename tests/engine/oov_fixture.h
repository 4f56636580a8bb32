#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

// Builds the out-of-vocabulary network files ("g2p.json", "g2p.bin") for
// tests, with weights chosen so that the output is known in advance.
//
//     OovFixture::Network network = OovFixture::letterCopy(
//         u"cat"_s, {u"K"_s, u"AE1"_s, u"T"_s}, {1, 2, 3});
//     OovFixture::write(dir.path(), network);  // "cat" -> K AE1 T
namespace OovFixture {

struct Tensor {
    QString name;
    QList<qint64> shape;
    std::vector<float> values;
};

struct Network {
    QString letters;
    QStringList symbols;
    int slotCount = 1;
    // In the order they are stored in "g2p.bin"; offsets follow from it.
    QList<Tensor> tensors;

    // The tensor of that name; it must exist.
    Tensor &tensor(const QString &name);
    // Adds a tensor whose shape is {values.size()} unless given.
    void add(const QString &name, std::vector<float> values, QList<qint64> shape = {});
};

// "g2p.json" of the network.
QByteArray json(const Network &network);

// "g2p.bin": every tensor's floats, little-endian, one after the other.
QByteArray weights(const Network &network);

// Writes both files into dir; fails the test when a file cannot be written.
void write(const QString &dir, const Network &network);

// Writes bytes to dir/name; fails the test when it cannot.
void writeFile(const QString &dir, const QString &name, const QByteArray &bytes);

// One bidirectional GRU layer that copies a one-hot letter code through both
// directions, and an output layer that gives letter i of `letters` the class
// classOf[i] (0 is the blank; class c >= 1 is symbols[c - 1]). With slotCount
// above 1 every frame after a letter's first is a blank, so repeated letters
// are not merged. Layers after the first copy the forward half of the layer
// before.
Network letterCopy(const QString &letters, const QStringList &symbols, const QList<int> &classOf, int slotCount = 1,
                   int layers = 1);

} // namespace OovFixture
