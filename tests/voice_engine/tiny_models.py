#!/usr/bin/python3
"""Builds small ONNX models shaped like the speech packs, for tests and benches.

usage: tiny_models.py KIND OUT [SIZE]
  tts            synthesis model: waveform = concat(a, -a), durations = ids + stress,
                 a = float(ids) * speed + pitch_shift * pitch_range + float(voice)
  tts-one-output the same without the durations output
  tts-extra      the same plus an input named "loudness" the engine does not know
  tts-heavy      a synthesis model whose run costs about SIZE (default 1152) cubed
                 times eight multiply-adds, with realistic audio length (1536 samples per id)
  asr            a recognition folder (conv_frontend.onnx, encoder.int8.onnx,
                 decoder.int8.onnx, tokenizer/) that decodes any audio to "hi",
                 or to "ok" when a language is set
  asr-heavy      the same with SIZE (default 300) megabytes of extra weights in
                 the encoder, folded away when the model loads: as slow to load
                 as a real pack, as fast to run as the tiny one
Needs Debian's python3-onnx; writes IR 8 / opset 17.
"""
import json
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = [helper.make_opsetid("", 17)]


def save(graph, path):
    model = helper.make_model(graph, opset_imports=OPSET, producer_name="tessaline-tests")
    model.ir_version = 8
    onnx.checker.check_model(model)
    onnx.save(model, path)


def tts_inputs(extra):
    inputs = [
        helper.make_tensor_value_info("tokens", TensorProto.INT64, [1, "n"]),
        helper.make_tensor_value_info("stress", TensorProto.INT64, [1, "n"]),
        helper.make_tensor_value_info("voice", TensorProto.INT64, [1]),
        helper.make_tensor_value_info("speed", TensorProto.FLOAT, [1]),
        helper.make_tensor_value_info("pitch_shift", TensorProto.FLOAT, [1]),
        helper.make_tensor_value_info("pitch_range", TensorProto.FLOAT, [1]),
    ]
    if extra:
        inputs.append(helper.make_tensor_value_info("loudness", TensorProto.FLOAT, [1]))
    return inputs


def tts_core_nodes():
    return [
        helper.make_node("Cast", ["tokens"], ["tokens_f"], to=TensorProto.FLOAT),
        helper.make_node("Cast", ["voice"], ["voice_f"], to=TensorProto.FLOAT),
        helper.make_node("Mul", ["tokens_f", "speed"], ["scaled"]),
        helper.make_node("Mul", ["pitch_shift", "pitch_range"], ["pitch"]),
        helper.make_node("Add", ["scaled", "pitch"], ["a0"]),
        helper.make_node("Add", ["a0", "voice_f"], ["a1"]),
        helper.make_node("Reshape", ["a1", "flat"], ["a"]),
        helper.make_node("Add", ["tokens", "stress"], ["d0"]),
        helper.make_node("Reshape", ["d0", "flat"], ["durations"]),
    ]


def tts(path, outputs=2, extra=False):
    nodes = tts_core_nodes()
    if extra:
        nodes.append(helper.make_node("Add", ["a", "loudness"], ["a_loud"]))
        a = "a_loud"
    else:
        a = "a"
    nodes += [
        helper.make_node("Neg", [a], ["neg"]),
        helper.make_node("Concat", [a, "neg"], ["waveform"], axis=0),
    ]
    outs = [helper.make_tensor_value_info("waveform", TensorProto.FLOAT, ["m"])]
    if outputs == 2:
        outs.append(helper.make_tensor_value_info("durations", TensorProto.INT64, ["n"]))
    flat = numpy_helper.from_array(np.array([-1], dtype=np.int64), "flat")
    save(helper.make_graph(nodes, "tts", tts_inputs(extra), outs, [flat]), path)


def tts_heavy(path, size):
    # Audio: every id becomes 1536 samples of a quiet sine whose phase depends
    # on the id, so the file written per call is as long as real speech.
    # Work: a chain of dense products whose first factor depends on "voice",
    # so nothing can be folded away when the model loads.
    rng = np.random.default_rng(7)
    inits = [
        numpy_helper.from_array(np.array([-1], dtype=np.int64), "flat"),
        numpy_helper.from_array((np.arange(1536, dtype=np.float32) * 0.05).reshape(1, 1536), "ramp"),
        numpy_helper.from_array(np.array([-1, 1], dtype=np.int64), "column"),
        numpy_helper.from_array(np.array(0.3, dtype=np.float32), "level"),
        numpy_helper.from_array(np.array(1e-12, dtype=np.float32), "tiny"),
    ]
    nodes = tts_core_nodes()
    nodes += [
        helper.make_node("Reshape", ["a", "column"], ["a_col"]),
        helper.make_node("Mul", ["a_col", "ramp"], ["phase"]),
        helper.make_node("Sin", ["phase"], ["sine"]),
        helper.make_node("Mul", ["sine", "level"], ["frames"]),
        helper.make_node("Reshape", ["frames", "flat"], ["audio"]),
        helper.make_node("Add", ["w0", "voice_f"], ["x0"]),
    ]
    layers = 8
    for i in range(layers):
        w = (rng.standard_normal((size, size)) / np.sqrt(size)).astype(np.float32)
        inits.append(numpy_helper.from_array(w, "w%d" % (i + 1)))
        nodes.append(helper.make_node("MatMul", ["x%d" % i, "w%d" % (i + 1)], ["x%d" % (i + 1)]))
    inits.append(numpy_helper.from_array(rng.standard_normal((size, size)).astype(np.float32), "w0"))
    nodes += [
        helper.make_node("ReduceMean", ["x%d" % layers], ["work"], keepdims=0),
        helper.make_node("Mul", ["work", "tiny"], ["trace"]),
        helper.make_node("Add", ["audio", "trace"], ["waveform"]),
    ]
    outs = [
        helper.make_tensor_value_info("waveform", TensorProto.FLOAT, ["m"]),
        helper.make_tensor_value_info("durations", TensorProto.INT64, ["n"]),
    ]
    save(helper.make_graph(nodes, "tts_heavy", tts_inputs(False), outs, inits), path)


def byte_alphabet():
    """The byte-level BPE alphabet: printable bytes stand for themselves, the
    rest are moved to code points from 256 up."""
    keep = list(range(ord("!"), ord("~") + 1)) + list(range(0xA1, 0xAD)) + list(range(0xAE, 0x100))
    chars = {b: chr(b) for b in keep}
    extra = 0
    for b in range(256):
        if b not in chars:
            chars[b] = chr(256 + extra)
            extra += 1
    return chars


def asr(folder, heavy_mb=0):
    mel, hidden, layers, kv_heads, head_dim, max_len = 128, 16, 2, 2, 4, 256
    os.makedirs(os.path.join(folder, "tokenizer"), exist_ok=True)

    # Tokenizer: the 256 byte characters (id = byte value), "hi", and the
    # special tokens of the chat prompt.
    alphabet = byte_alphabet()
    vocab = {alphabet[b]: b for b in range(256)}
    vocab["hi"] = 256
    specials = ["<|endoftext|>", "<|im_start|>", "<|im_end|>", "<|audio_start|>",
                "<|audio_end|>", "<|audio_pad|>", "<asr_text>"]
    added = {str(257 + i): {"content": t, "special": True} for i, t in enumerate(specials)}
    eos, asr_text = 259, 263
    vocab_size = 264
    with open(os.path.join(folder, "tokenizer", "vocab.json"), "w", encoding="utf-8") as f:
        json.dump(vocab, f, ensure_ascii=False)
    with open(os.path.join(folder, "tokenizer", "merges.txt"), "w", encoding="utf-8") as f:
        f.write("#version: 0.2\nh i\n")
    with open(os.path.join(folder, "tokenizer", "tokenizer_config.json"), "w", encoding="utf-8") as f:
        json.dump({"added_tokens_decoder": added}, f)

    # conv_frontend: identity.
    one = numpy_helper.from_array(np.array(1.0, dtype=np.float32), "one")
    save(helper.make_graph(
        [helper.make_node("Mul", ["features", "one"], ["conv"])], "conv_frontend",
        [helper.make_tensor_value_info("features", TensorProto.FLOAT, [1, "T", mel])],
        [helper.make_tensor_value_info("conv", TensorProto.FLOAT, [1, "T", mel])], [one]),
        os.path.join(folder, "conv_frontend.onnx"))

    # encoder: masked rows times a fixed random projection.
    rng = np.random.default_rng(1234)
    proj = numpy_helper.from_array(rng.standard_normal((mel, hidden)).astype(np.float32), "proj")
    last = numpy_helper.from_array(np.array([-1], dtype=np.int64), "last")
    encoder_nodes = [
        helper.make_node("Cast", ["mask"], ["mask_f"], to=TensorProto.FLOAT),
        helper.make_node("Unsqueeze", ["mask_f", "last"], ["mask_col"]),
        helper.make_node("Mul", ["conv", "mask_col"], ["masked"]),
    ]
    encoder_inits = [proj, last]
    if heavy_mb:
        # Weights whose only use is folded into a constant zero at load time.
        ballast = rng.standard_normal(heavy_mb * 262144).astype(np.float32)
        encoder_inits += [numpy_helper.from_array(ballast, "ballast"),
                          numpy_helper.from_array(np.array(0.0, dtype=np.float32), "nothing")]
        encoder_nodes += [
            helper.make_node("ReduceSum", ["ballast"], ["ballast_sum"], keepdims=0),
            helper.make_node("Mul", ["ballast_sum", "nothing"], ["ballast_zero"]),
            helper.make_node("Add", ["masked", "ballast_zero"], ["masked_heavy"]),
            helper.make_node("MatMul", ["masked_heavy", "proj"], ["audio_features"]),
        ]
    else:
        encoder_nodes.append(helper.make_node("MatMul", ["masked", "proj"], ["audio_features"]))
    save(helper.make_graph(encoder_nodes, "encoder",
        [helper.make_tensor_value_info("conv", TensorProto.FLOAT, [1, "T", mel]),
         helper.make_tensor_value_info("mask", TensorProto.BOOL, [1, "T"])],
        [helper.make_tensor_value_info("audio_features", TensorProto.FLOAT, [1, "T", hidden])],
        encoder_inits), os.path.join(folder, "encoder.int8.onnx"))

    # decoder: logits come from a next-token table; every other input is
    # summed and multiplied by zero so that all of them are used.
    table = np.zeros((vocab_size, vocab_size), dtype=np.float32)
    table[:, eos] = 1.0
    chain = {ord("\n"): ord("h"), ord("h"): ord("i"), asr_text: ord("o"), ord("o"): ord("k")}
    for token, following in chain.items():
        table[token, :] = 0.0
        table[token, following] = 1.0
    inits = [
        numpy_helper.from_array(table, "table"),
        numpy_helper.from_array(np.array(0.0, dtype=np.float32), "zero"),
        numpy_helper.from_array(np.array([1, -1, 1, 1], dtype=np.int64), "as_rows"),
        numpy_helper.from_array(np.array([1, 1, kv_heads, head_dim], dtype=np.int64), "kv_shape"),
    ]
    inputs = [
        helper.make_tensor_value_info("input_ids", TensorProto.INT64, [1, "S"]),
        helper.make_tensor_value_info("audio_features", TensorProto.FLOAT, [1, "A", hidden]),
        helper.make_tensor_value_info("attention_mask", TensorProto.INT64, [1, "S"]),
        helper.make_tensor_value_info("cache_position", TensorProto.INT64, ["S"]),
    ]
    nodes = [
        helper.make_node("Gather", ["table", "input_ids"], ["table_rows"], axis=0),
        helper.make_node("ReduceSum", ["audio_features"], ["s_audio"], keepdims=0),
        helper.make_node("Cast", ["attention_mask"], ["mask_f"], to=TensorProto.FLOAT),
        helper.make_node("ReduceSum", ["mask_f"], ["s_mask"], keepdims=0),
        helper.make_node("Cast", ["cache_position"], ["pos_f"], to=TensorProto.FLOAT),
        helper.make_node("ReduceSum", ["pos_f"], ["s_pos"], keepdims=0),
        helper.make_node("Add", ["s_audio", "s_mask"], ["sum_0"]),
        helper.make_node("Add", ["sum_0", "s_pos"], ["sum_1"]),
        helper.make_node("Cast", ["input_ids"], ["ids_f"], to=TensorProto.FLOAT),
        helper.make_node("Reshape", ["ids_f", "as_rows"], ["ids_rows"]),
        helper.make_node("Expand", ["ids_rows", "kv_shape"], ["delta"]),
    ]
    outputs = [helper.make_tensor_value_info("logits", TensorProto.FLOAT, [1, "S", vocab_size])]
    total = "sum_1"
    for layer in range(layers):
        for kind in ("key", "value"):
            name = "past_%s_%d" % (kind, layer)
            inputs.append(helper.make_tensor_value_info(name, TensorProto.FLOAT, [1, max_len, kv_heads, head_dim]))
            nodes.append(helper.make_node("ReduceSum", [name], ["s_" + name], keepdims=0))
            nodes.append(helper.make_node("Add", [total, "s_" + name], ["t_" + name]))
            total = "t_" + name
            out = "%s_delta_%d" % (kind, layer)
            nodes.append(helper.make_node("Identity", ["delta"], [out]))
            outputs.append(helper.make_tensor_value_info(out, TensorProto.FLOAT, [1, "S", kv_heads, head_dim]))
    nodes += [
        helper.make_node("Mul", [total, "zero"], ["nothing"]),
        helper.make_node("Add", ["table_rows", "nothing"], ["logits"]),
    ]
    save(helper.make_graph(nodes, "decoder", inputs, outputs, inits), os.path.join(folder, "decoder.int8.onnx"))


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    kind, out = sys.argv[1], sys.argv[2]
    if kind == "tts":
        tts(out)
    elif kind == "tts-one-output":
        tts(out, outputs=1)
    elif kind == "tts-extra":
        tts(out, extra=True)
    elif kind == "tts-heavy":
        tts_heavy(out, int(sys.argv[3]) if len(sys.argv) > 3 else 1152)
    elif kind == "asr":
        asr(out)
    elif kind == "asr-heavy":
        asr(out, int(sys.argv[3]) if len(sys.argv) > 3 else 300)
    else:
        sys.exit("unknown kind: " + kind)


if __name__ == "__main__":
    main()
