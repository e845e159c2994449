#pragma once

// The one dialog template of the benchmark's baseline program.
#define IDD_MINIMAL 100
