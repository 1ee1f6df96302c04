#pragma once

namespace engine {

// How long a program waits for another that holds a file or the data folder, in ms.
inline constexpr int BusyTimeoutMs = 5000;

} // namespace engine
