#pragma once
// How the line hands an answer over: whole, or in pieces that arrive in
// reads of their own, as a UART driver or a USB adapter passes bytes on.

#include "sim/SimOptions.h"

#include <chrono>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

// The pause between two pieces of one answer.
inline constexpr std::chrono::microseconds FragmentGap{500};

// The pieces of one answer, in order; together they are the answer's bytes.
// Whole and Bytes give the answer as one piece (Bytes is cut at the write).
std::vector<std::string> AnswerPieces(const std::string &bytes, TFragmentMode mode, std::size_t at,
                                      std::mt19937 &random);
