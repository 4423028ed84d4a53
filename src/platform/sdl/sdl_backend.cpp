#include "platform/sdl/sdl_backend.h"

std::unique_ptr<Backend> MakeSdlBackend(Engine&, const SdlBackendOptions&) { return nullptr; }

bool SaveScreenshot(Engine&, const std::filesystem::path&) { return false; }
