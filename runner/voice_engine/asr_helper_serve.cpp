/*
 * Sends one ready byte, then answers requests strictly one at a time: header, language and PCM
 * come in, a header and any text go out. Input that ends between requests is the normal finish,
 * while a truncated or undecodable request ends the loop with the usage code, since the next
 * header could no longer be located.
 */
#include "runner/voice_engine/asr_helper_serve.h"

#include "runner/voice_engine/asr_check_codes.h"
#include "runner/voice_engine/asr_decode.h"
#include "runner/voice_engine/asr_helper_wire.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <string>
#include <unistd.h>

namespace {

enum class Read { Whole, EndAtStart, Broken };

// Reads exactly `size` bytes; the end of the input before the first byte is
// told apart from an end in the middle.
Read readWhole(int fd, char *into, size_t size)
{
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, into + got, size_t(size - got));
        if (n < 0 && errno == EINTR)
            continue;
        // With a 12-byte read, an end after 0 bytes gives EndAtStart and an end after 5 gives
        // Broken; a read error is Broken even at the start.
        if (n <= 0)
            return got == 0 && n == 0 ? Read::EndAtStart : Read::Broken;
        got += n;
    }
    return Read::Whole;
}

bool writeWhole(int fd, const char *from, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, from, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        from += n;
        size -= n;
    }
    return true;
}

template <size_t N>
bool writeWhole(int fd, const std::array<char, N> &bytes)
{
    return writeWhole(fd, bytes.data(), N);
}

} // namespace

int serveRecognition(const SherpaOnnxApi &sherpa, const SherpaOnnxOfflineRecognizer *recognizer, int in, int out)
{
    if (!writeWhole(out, &kAsrHelperReady, 1))
        return kAsrCheckBuilds; // nobody is listening: the check alone was wanted
    for (;;) {
        char head[kAsrRequestHeaderSize];
        const Read read = readWhole(in, head, sizeof head);
        if (read == Read::EndAtStart)
            return kAsrCheckBuilds;
        AsrRequestHeader request;
        if (read == Read::Broken || !decodeAsrRequestHeader(head, &request))
            return kAsrCheckUsage;
        std::string language(size_t(request.languageBytes), '\0');
        std::string pcm(size_t(request.pcmBytes), '\0');
        // An empty language skips the loop in readWhole and counts as Whole. Here EndAtStart is a
        // failure too, because the header promised these bytes.
        if (readWhole(in, language.data(), language.size()) != Read::Whole ||
            readWhole(in, pcm.data(), pcm.size()) != Read::Whole)
            return kAsrCheckUsage;
        AsrReplyHeader reply;
        std::optional<std::string> text;
        // Running out of memory on one piece becomes a reply status, so the recognizer stays
        // loaded for the next request.
        try {
            text = decodePcmPiece(sherpa, recognizer, pcm, request.rate, language);
            reply.status = text ? AsrReplyStatus::Text : AsrReplyStatus::NoStream;
        } catch (const std::bad_alloc &) {
            reply.status = AsrReplyStatus::OutOfMemory;
        }
        // The capped length is also the count written below, so header and payload agree even when
        // a long text is cut.
        reply.textBytes = text ? int32_t(std::min<size_t>(text->size(), kAsrWireMaxText)) : 0;
        if (!writeWhole(out, encodeAsrReplyHeader(reply)) ||
            (text && !writeWhole(out, text->data(), size_t(reply.textBytes))))
            return kAsrCheckBuilds;
    }
}
