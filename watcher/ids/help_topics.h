// Help topic numbers of the watcher's windows.
#pragma once

#define HELP_TOPIC_ABOUT_SHEET 7
#define HELP_TOPIC_ACTIVITY_LOG 11
#define HELP_TOPIC_NOTIFICATION 111
#define HELP_TOPIC_ABOUT_COMPANY 15
#define HELP_TOPIC_FIRST_START 262
#define HELP_TOPIC_MAIN_WINDOW 310
#define HELP_TOPIC_PASSWORD_PROMPT 1084
// Per-control help: the control id plus this offset.
#define HELP_CONTROL_OFFSET 0x50000
