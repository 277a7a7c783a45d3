// Dialog and control numbers of "Envelope Options".
#pragma once

#define IDD_ENVELOPE_OPTIONS 1139
