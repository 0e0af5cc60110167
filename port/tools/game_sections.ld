/* The game layer's writable data and zeroed data, gathered into output sections of their own so
   that the region list (make_state) names the game's static data and nothing of the platform,
   the session or the snapshot layer. Added to the default script of every game-side link (its
   statements take input sections before the default script's). Both lie after __data_start and
   before _end, inside the program's writable data as the start-up list knows it. The two symbols
   bound what a region list may name. */
SECTIONS
{
  .game_data : {
    zarnoth_game_state_begin = .;
    *libzarnoth_game.a:*(.data .data.* .gnu.linkonce.d.*)
  }
}
INSERT AFTER .data;
SECTIONS
{
  .game_bss (NOLOAD) : {
    *libzarnoth_game.a:*(.bss .bss.* .gnu.linkonce.b.* COMMON)
    zarnoth_game_state_end = .;
  }
}
INSERT BEFORE .bss;
