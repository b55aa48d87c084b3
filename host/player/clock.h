// The clock the player paces the programme by, in seconds.
#pragma once

// SDL's performance counter: it never goes back.
double player_clock_seconds();
