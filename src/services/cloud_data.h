// The cloud record's stored form: compact UTF-8 JSON, members in field order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/gpg_services.h"

/// The record as the saved game stores it, e.g.
/// {"levelsUnlocked":5,"levels2Unlocked":0,"levels3Unlocked":0,"CoinsTotal":0}.
std::string CloudDataToJson(const GPGServices::CLOUDDATA& data);

/// Reads stored bytes: UTF-8 JSON, members by name in any order, a missing one 0, others ignored.
/// A member that is not an integer from 0 to the largest 32-bit value reads as a missing one, with
/// an error line; nothing, with an error line, when the bytes are not UTF-8, not JSON or not an
/// object.
std::optional<GPGServices::CLOUDDATA> CloudDataFromBytes(const std::vector<std::uint8_t>& bytes);
