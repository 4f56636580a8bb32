#pragma once

// Which of the two colour sets the interface shows.
enum class Brightness { Light, Dark };
