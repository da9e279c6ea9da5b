// Why an equaliser goes back to flat: its Reset EQ, or its mode switched
// between PEQ and GEQ (a cut one is named so when the device is asked about it).
#pragma once

enum class EqReset { Reset, ModeChange };
