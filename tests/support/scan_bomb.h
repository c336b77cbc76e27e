#pragma once

#include <string>

// A progressive JPEG of one grey 1280 x 1280 picture, with its last scan repeated `extraScans`
// times more: each repetition is a dozen bytes, yet the decoder goes through all 25,600 blocks
// of the picture for it, about a millisecond. 100,000 of them keep it busy for minutes.
std::string scanBomb(int extraScans);
