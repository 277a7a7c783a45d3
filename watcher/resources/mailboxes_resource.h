// Dialog and control numbers of the mailboxes pages.
#pragma once
