// Dialog and control numbers of the connection pages.
#pragma once
