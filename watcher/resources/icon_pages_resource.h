// Dialog and control numbers of the icon's Security and Mouse Actions pages.
#pragma once
