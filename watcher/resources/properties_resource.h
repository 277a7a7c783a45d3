// Dialog and control numbers of the properties pages.
#pragma once
