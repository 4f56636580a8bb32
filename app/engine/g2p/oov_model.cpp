#include "app/engine/g2p/oov_model.h"

#include "app/common/app_error.h"
#include "app/common/log_categories.h"
#include "app/common/result.h"
#include "app/engine/g2p/arpabet_convert.h"
#include "app/engine/text/clause_rules.h"
#include "app/engine/g2p/data_file.h"
#include "app/engine/text/word_limits.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

// The network: each letter becomes `slotCount` frames (letter embedding plus
// slot embedding); stacked bidirectional GRU layers read the frames; a linear
// layer scores the output classes of every frame, and the best class per
// frame is collapsed CTC-style (repeats merged, blanks dropped) into ARPAbet
// symbols.

namespace {

const QString kEmbed = u"embed__weight"_s;
const QString kSlot = u"slot"_s;
const QString kOutWeight = u"out__weight"_s;
const QString kOutBias = u"out__bias"_s;
const QString kLayerPrefix = u"gru__weight_ih_l"_s;

// Beyond this the tanh of a double is ±1 to far more places than a float holds.
constexpr double kTanhLimit = 15;

// Sane limits of a letter-to-sound network, checked before anything runs. A
// word costs (letters × slots) frames, and each frame reads every weight of
// the network once; a letter spells at most three phones, so a few slots
// suffice, and such a network is a few megabytes. A corrupt description
// beyond these would take minutes and gigabytes for every unknown word.
constexpr qint64 kMaxSlots = 4;
constexpr qint64 kMaxWeightFloats = qint64(1) << 21; // 8 MB of g2p.bin

QString _gruName(QStringView what, int l, bool reverse)
{
    return u"gru__"_s + what.toString() + u"_l"_s + QString::number(l) + (reverse ? u"_reverse"_s : QString());
}

AppError _malformed(const QString &path, const QString &what)
{
    return AppError(path + u": "_s + what);
}

// An integral JSON number, or nothing for anything else.
std::optional<qint64> _integer(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double d = value.toDouble();
    if (d != std::trunc(d) || std::abs(d) > 9007199254740992.0)
        return std::nullopt;
    return qint64(d);
}

// The number of floats of a shape, or nothing when a dimension is negative
// or the product exceeds limit.
std::optional<qint64> _count(const QList<qint64> &shape, qint64 limit)
{
    if (shape.contains(0))
        return 0;
    qint64 count = 1;
    for (qint64 dim : shape) {
        if (dim < 0 || count > limit / dim)
            return std::nullopt;
        count *= dim;
    }
    return count;
}

// Whether the listed tensors can run as one network. Walks them in the order
// the network uses them: "missing" names the first tensor that is not
// listed (those after it are never reached), "shape" means sizes that do not
// fit together.
Result<void> _checkShapes(const OovModel &model)
{
    const auto size = [&](const QString &name) -> std::optional<qint64> {
        const auto it = model.tensors.constFind(name);
        if (it == model.tensors.cend())
            return std::nullopt;
        return it->size;
    };
    const auto missing = [](const QString &name) {
        return Error{u"missing"_s, u"g2p.json: no tensor \""_s + name + u'"'};
    };
    const auto disagree = [](const QString &name) {
        return Error{u"shape"_s, u"g2p.json: tensor \""_s + name + u"\" does not fit the network"_s};
    };

    const std::optional<qint64> embed = size(kEmbed);
    if (!embed)
        return missing(kEmbed);
    const qint64 rows = model.letters.size() + 1;
    if (*embed % rows != 0 || *embed / rows < 1)
        return disagree(kEmbed);
    const qint64 d = *embed / rows;
    const std::optional<qint64> slot = size(kSlot);
    if (!slot)
        return missing(kSlot);
    if (model.slotCount > kMaxSlots) {
        return Error{u"shape"_s, u"g2p.json: %1 slots per letter, more than the %2 a letter-to-sound network needs"_s
                                     .arg(model.slotCount)
                                     .arg(kMaxSlots)};
    }
    if (model.slotCount < 0 || *slot != model.slotCount * d)
        return disagree(kSlot);

    qint64 layers = 0;
    for (auto it = model.tensors.cbegin(); it != model.tensors.cend(); ++it) {
        if (it.key().startsWith(kLayerPrefix))
            ++layers;
    }
    layers /= 2;
    qint64 input = d;
    for (int l = 0; l < layers; ++l) {
        qint64 width = 0;
        for (bool reverse : {false, true}) {
            const QString names[] = {_gruName(u"weight_ih", l, reverse), _gruName(u"weight_hh", l, reverse),
                                     _gruName(u"bias_ih", l, reverse), _gruName(u"bias_hh", l, reverse)};
            qint64 sizes[4];
            for (int k = 0; k < 4; ++k) {
                const std::optional<qint64> s = size(names[k]);
                if (!s)
                    return missing(names[k]);
                sizes[k] = *s;
            }
            const qint64 h = sizes[2] / 3;
            if (sizes[2] % 3 != 0 || h < 1)
                return disagree(names[2]);
            if (sizes[0] != 3 * h * input)
                return disagree(names[0]);
            if (sizes[1] != 3 * h * h)
                return disagree(names[1]);
            if (sizes[3] != 3 * h)
                return disagree(names[3]);
            width += h;
        }
        input = width;
    }

    const std::optional<qint64> classes = size(kOutBias);
    if (!classes)
        return missing(kOutBias);
    // Class c >= 1 names symbols[c - 1]; a class without a symbol cannot be read.
    if (*classes < 1 || *classes - 1 > model.symbols.size())
        return disagree(kOutBias);
    const std::optional<qint64> out = size(kOutWeight);
    if (!out)
        return missing(kOutWeight);
    if (*out != *classes * input)
        return disagree(kOutWeight);
    return Result<void>::success();
}

double _sigmoid(double x)
{
    return 1.0 / (1.0 + std::exp(-x));
}

double _tanh(double a)
{
    if (a > kTanhLimit)
        return 1;
    if (a < -kTanhLimit)
        return -1;
    const double e = std::exp(2 * a);
    return (e - 1) / (e + 1);
}

// bias + matrix · x for a row-major matrix of bias.size() rows, summed in
// double and stored as floats.
void _affine(std::span<const float> matrix, std::span<const float> bias, const float *x, qsizetype width, float *result)
{
    for (qsizetype row = 0; row < qsizetype(bias.size()); ++row) {
        const float *weights = matrix.data() + row * width;
        double sum = bias[row];
        for (qsizetype k = 0; k < width; ++k)
            sum += double(weights[k]) * double(x[k]);
        result[row] = float(sum);
    }
}

bool _hasStress(const QString &token)
{
    return !token.isEmpty() && (token.back() == u'0' || token.back() == u'1' || token.back() == u'2');
}

} // namespace

bool OovModel::load(const QString &folder)
{
    *this = OovModel();
    const auto refuse = [this](const QString &why) {
        refusal = why;
        qCWarning(lcEngine) << "out-of-vocabulary model refused:" << why;
        return false;
    };
    const QString jsonPath = folder + u"/g2p.json"_s;
    const QString binPath = folder + u"/g2p.bin"_s;
    if (!QFile::exists(jsonPath) || !QFile::exists(binPath))
        return false;

    const std::optional<QString> text = readDataFile(jsonPath);
    if (!text)
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw _malformed(jsonPath, error.errorString());
    if (!document.isObject())
        throw _malformed(jsonPath, u"not an object"_s);
    const QJsonObject root = document.object();
    const auto require = [&](const QString &key) {
        if (!root.contains(key))
            throw _malformed(jsonPath, u"no \""_s + key + u'"');
        return root.value(key);
    };

    OovModel model;
    const QJsonValue letterText = require(u"letters"_s);
    if (!letterText.isString())
        throw _malformed(jsonPath, u"\"letters\" is not a text"_s);
    const QString alphabet = letterText.toString();
    for (qsizetype i = 0; i < alphabet.size(); ++i) {
        model.letters.append(alphabet.mid(i, 1));
        model.letterIndex.insert(alphabet.at(i), int(i + 1));
    }
    const QJsonValue symbols = require(u"symbols"_s);
    if (!symbols.isArray())
        throw _malformed(jsonPath, u"\"symbols\" is not a list"_s);
    for (const QJsonValue &symbol : symbols.toArray())
        model.symbols.append(symbol.toString());
    const std::optional<qint64> slotCount = _integer(require(u"slots"_s));
    if (!slotCount || *slotCount < std::numeric_limits<int>::min() || *slotCount > std::numeric_limits<int>::max())
        throw _malformed(jsonPath, u"\"slots\" is not an integer"_s);
    model.slotCount = int(*slotCount);
    const QJsonValue tensorList = require(u"tensors"_s);
    if (!tensorList.isObject())
        throw _malformed(jsonPath, u"\"tensors\" is not an object"_s);

    model.aligner = Aligner::loadFrom(folder);

    QFile bin(binPath);
    if (!bin.open(QIODevice::ReadOnly))
        throw AppError(binPath + u": "_s + bin.errorString());
    if (bin.size() > kMaxWeightFloats * qint64(sizeof(float))) {
        return refuse(u"g2p.bin holds %1 bytes, more than the %2 a letter-to-sound network may have"_s.arg(bin.size())
                          .arg(kMaxWeightFloats * qint64(sizeof(float))));
    }
    model.weights.resize(std::size_t(bin.size() / qint64(sizeof(float))));
    const qint64 bytes = qint64(model.weights.size() * sizeof(float));
    if (bin.read(reinterpret_cast<char *>(model.weights.data()), bytes) != bytes)
        throw AppError(binPath + u": "_s + bin.errorString());
    if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian) {
        for (float &weight : model.weights)
            weight = qFromLittleEndian(weight);
    }

    // Every view must lie inside the weights: a short file or a shape that
    // reaches past its end turns the model off instead of being read. Views
    // may not share floats either, so together they hold at most the file:
    // otherwise a small file could describe a network of any size.
    const qint64 total = qint64(model.weights.size());
    qint64 described = 0;
    const QJsonObject entries = tensorList.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        if (!entry.contains(u"shape"_s) || !entry.value(u"shape"_s).isArray() || !entry.contains(u"offset"_s))
            throw _malformed(jsonPath, u"tensor \""_s + it.key() + u"\" lacks \"shape\" or \"offset\""_s);
        QList<qint64> shape;
        for (const QJsonValue &dim : entry.value(u"shape"_s).toArray()) {
            const std::optional<qint64> value = _integer(dim);
            if (!value)
                throw _malformed(jsonPath, u"tensor \""_s + it.key() + u"\" has a bad shape"_s);
            shape.append(*value);
        }
        const std::optional<qint64> offset = _integer(entry.value(u"offset"_s));
        if (!offset)
            throw _malformed(jsonPath, u"tensor \""_s + it.key() + u"\" has a bad offset"_s);
        const std::optional<qint64> count = _count(shape, total);
        if (!count || *offset < 0 || *offset > total - *count)
            return refuse(u"g2p.json: tensor \""_s + it.key() + u"\" lies outside g2p.bin"_s);
        described += *count;
        if (described > total)
            return refuse(u"g2p.json: the tensors together hold more floats than g2p.bin"_s);
        model.tensors.insert(it.key(), TensorView{*offset, *count});
    }
    const Result<void> shapes = _checkShapes(model);
    if (!shapes && shapes.error().code == u"shape")
        return refuse(shapes.error().message);
    *this = std::move(model);
    return true;
}

bool OovModel::ready() const
{
    return !weights.empty();
}

QString OovModel::spellable(const QString &word) const
{
    const QString lower = word.toLower();
    QString kept;
    kept.reserve(lower.size());
    for (qsizetype i = 0; i < lower.size(); ++i) {
        const QChar c = lower.at(i);
        // A character outside the basic plane is never one letter of the alphabet.
        if (c.isHighSurrogate() && i + 1 < lower.size() && lower.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (letterIndex.contains(c))
            kept.append(c);
    }
    qsizetype start = 0;
    qsizetype end = kept.size();
    while (start < end && kept.at(start) == u'\'')
        ++start;
    while (end > start && kept.at(end - 1) == u'\'')
        --end;
    return kept.mid(start, end - start);
}

std::optional<PhoneList> OovModel::predict(const QString &word) const
{
    const QString s = spellable(word);
    if (s.isEmpty() || s.size() > kLongestReadWord || !ready())
        return std::nullopt;
    QStringList tokens = _greedy(s);
    if (tokens.isEmpty())
        return std::nullopt;

    // An R with no vowel on either side is the syllabic r of "ER0". Each
    // replacement counts for the next R, so of two such R only the first
    // changes.
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (tokens.at(i) != u"R")
            continue;
        const bool vowelBefore = i > 0 && _hasStress(tokens.at(i - 1));
        const bool vowelAfter = i + 1 < tokens.size() && _hasStress(tokens.at(i + 1));
        if (!vowelBefore && !vowelAfter)
            tokens[i] = u"ER0"_s;
    }
    if (std::none_of(tokens.cbegin(), tokens.cend(), _hasStress))
        return std::nullopt;

    const std::optional<QStringList> alignment = aligner ? aligner->align(s, tokens) : std::optional<QStringList>();
    return promote(convertWord(s, tokens, alignment));
}

std::span<const float> OovModel::_tensor(const QString &name) const
{
    const auto it = tensors.constFind(name);
    if (it == tensors.cend())
        throw AppError(u"g2p.json: no tensor \""_s + name + u'"');
    if (it->offset < 0 || it->size < 0 || it->offset > qsizetype(weights.size()) - it->size)
        throw AppError(u"g2p.json: tensor \""_s + name + u"\" lies outside g2p.bin"_s);
    return std::span<const float>(weights.data() + it->offset, std::size_t(it->size));
}

QStringList OovModel::_greedy(const QString &s) const
{
    const Result<void> shapes = _checkShapes(*this);
    if (!shapes)
        throw AppError(shapes.error().message);

    const std::span<const float> embed = _tensor(kEmbed);
    const std::span<const float> slot = _tensor(kSlot);
    const qsizetype d = qsizetype(embed.size()) / (letters.size() + 1);
    Frames frames;
    frames.width = d;
    frames.values.reserve(std::size_t(s.size() * slotCount * d));
    for (QChar c : s) {
        const auto index = letterIndex.constFind(c);
        if (index == letterIndex.cend())
            continue;
        const float *letter = embed.data() + qsizetype(*index) * d;
        for (int j = 0; j < slotCount; ++j) {
            const float *position = slot.data() + qsizetype(j) * d;
            for (qsizetype k = 0; k < d; ++k)
                frames.values.push_back(letter[k] + position[k]);
        }
    }
    if (frames.count() == 0)
        return {};

    int layers = 0;
    for (auto it = tensors.cbegin(); it != tensors.cend(); ++it) {
        if (it.key().startsWith(kLayerPrefix))
            ++layers;
    }
    layers /= 2;
    for (int l = 0; l < layers; ++l) {
        const Frames forward = _gruLayer(frames, l, false);
        const Frames backward = _gruLayer(frames, l, true);
        Frames joined;
        joined.width = forward.width + backward.width;
        joined.values.reserve(std::size_t(frames.count() * joined.width));
        for (qsizetype t = 0; t < frames.count(); ++t) {
            joined.values.insert(joined.values.end(), forward.at(t), forward.at(t) + forward.width);
            joined.values.insert(joined.values.end(), backward.at(t), backward.at(t) + backward.width);
        }
        frames = std::move(joined);
    }

    const std::span<const float> outWeight = _tensor(kOutWeight);
    const std::span<const float> outBias = _tensor(kOutBias);
    QStringList tokens;
    qsizetype previous = 0;
    for (qsizetype t = 0; t < frames.count(); ++t) {
        const float *x = frames.at(t);
        qsizetype best = 0;
        double bestLogit = 0;
        for (qsizetype c = 0; c < qsizetype(outBias.size()); ++c) {
            const float *row = outWeight.data() + c * frames.width;
            double logit = outBias[c];
            for (qsizetype m = 0; m < frames.width; ++m)
                logit += double(row[m]) * double(x[m]);
            // Strictly greater: of equal logits the lower class stays.
            if (c == 0 || logit > bestLogit) {
                best = c;
                bestLogit = logit;
            }
        }
        if (best != previous && best != 0)
            tokens.append(symbols.at(best - 1));
        previous = best;
    }
    return tokens;
}

OovModel::Frames OovModel::_gruLayer(const Frames &frames, int l, bool reverse) const
{
    const std::span<const float> wIh = _tensor(_gruName(u"weight_ih", l, reverse));
    const std::span<const float> wHh = _tensor(_gruName(u"weight_hh", l, reverse));
    const std::span<const float> bIh = _tensor(_gruName(u"bias_ih", l, reverse));
    const std::span<const float> bHh = _tensor(_gruName(u"bias_hh", l, reverse));
    const qsizetype h = qsizetype(bIh.size()) / 3;
    const qsizetype count = frames.count();

    // Input gates of every frame at once: gi[t] = b_ih + W_ih · frame[t].
    std::vector<float> gi(std::size_t(count * 3 * h));
    for (qsizetype t = 0; t < count; ++t)
        _affine(wIh, bIh, frames.at(t), frames.width, gi.data() + t * 3 * h);

    Frames out;
    out.width = h;
    out.values.resize(std::size_t(count * h));
    std::vector<float> state(std::size_t(h), 0.0f);
    std::vector<float> gh(std::size_t(3 * h));
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype t = reverse ? count - 1 - i : i;
        _affine(wHh, bHh, state.data(), h, gh.data());
        const float *g = gi.data() + t * 3 * h;
        float *next = out.values.data() + t * h;
        for (qsizetype u = 0; u < h; ++u) {
            const double r = _sigmoid(double(g[u]) + double(gh[u]));
            const double z = _sigmoid(double(g[h + u]) + double(gh[h + u]));
            const double n = _tanh(double(g[2 * h + u]) + r * double(gh[2 * h + u]));
            next[u] = float((1 - z) * n + z * double(state[u]));
        }
        std::copy(next, next + h, state.begin());
    }
    return out;
}
