#pragma once

#include <filesystem>

// Writes every image fixture of the decoder tests into `folder`: valid PNG,
// JPEG and JPEG-2000 pictures whose pixels follow the formulas in
// fixture_set.cpp, and damaged variants of them. Returns false when a file
// could not be written.
bool WriteImageFixtures(const std::filesystem::path& folder);
