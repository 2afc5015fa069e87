-- The widget's medium card drawn by Conky with Cairo: background, ring, grade, disk bar, texts and
-- the Clean button, at the widget's size in points (364 x 170). The score and junk come from the
-- same widget.json the widget reads, the disk figures from Conky's own probe of "/", every update.
require 'cairo'

local function snapshot()
  local home = os.getenv('HOME') or ''
  local file = io.open(home .. '/Library/Application Support/Vexla/widget.json', 'r')
  if file == nil then return nil end
  local text = file:read('a') or ''
  file:close()
  return {
    score = tonumber(text:match('"healthScore"%s*:%s*(%d+)')),
    junk = tonumber(text:match('"safeJunk"%s*:%s*(%d+)')),
  }
end

local function rounded(cr, x, y, w, h, r)
  cairo_new_sub_path(cr)
  cairo_arc(cr, x + w - r, y + r, r, -math.pi / 2, 0)
  cairo_arc(cr, x + w - r, y + h - r, r, 0, math.pi / 2)
  cairo_arc(cr, x + r, y + h - r, r, math.pi / 2, math.pi)
  cairo_arc(cr, x + r, y + r, r, math.pi, 3 * math.pi / 2)
  cairo_close_path(cr)
end

local function text(cr, s, x, y, size, weight, r, g, b, a, align)
  cairo_select_font_face(cr, 'Inter', CAIRO_FONT_SLANT_NORMAL, weight)
  cairo_set_font_size(cr, size)
  local extents = cairo_text_extents_t:create()
  cairo_text_extents(cr, s, extents)
  local left = x
  if align == 'right' then left = x - extents.x_advance end
  if align == 'centre' then left = x - extents.width / 2 - extents.x_bearing end
  cairo_set_source_rgba(cr, r, g, b, a)
  cairo_move_to(cr, left, y)
  cairo_show_text(cr, s)
end

local function grade(score)
  if score >= 90 then return 'Excellent' end
  if score >= 75 then return 'Good' end
  if score >= 50 then return 'Needs a tune-up' end
  return 'Needs attention'
end

local function gigabytes(bytes)
  return string.format('%.2f GB', bytes / 1e9)
end

function conky_card()
  if conky_window == nil then return end
  local surface = cairo_xlib_surface_create(conky_window.display, conky_window.drawable,
    conky_window.visual, conky_window.width, conky_window.height)
  local cr = cairo_create(surface)
  local data = snapshot() or {}

  local background = cairo_pattern_create_linear(0, 0, 364, 170)
  cairo_pattern_add_color_stop_rgb(background, 0, 0.07, 0.09, 0.25)
  cairo_pattern_add_color_stop_rgb(background, 0.6, 0.14, 0.20, 0.45)
  cairo_pattern_add_color_stop_rgb(background, 1, 0.22, 0.16, 0.45)
  rounded(cr, 0, 0, 364, 170, 22)
  cairo_set_source(cr, background)
  cairo_fill(cr)
  cairo_pattern_destroy(background)

  -- The ring: a track and the score's arc from the top, clockwise, the score in its middle.
  local score = data.score or 0
  cairo_set_line_width(cr, 9)
  cairo_set_source_rgba(cr, 0.35, 0.80, 0.80, 0.25)
  cairo_arc(cr, 62, 85, 41.5 - 4.5, 0, 2 * math.pi)
  cairo_stroke(cr)
  local ring = cairo_pattern_create_linear(20, 44, 104, 127)
  cairo_pattern_add_color_stop_rgb(ring, 0, 0.40, 0.90, 0.85)
  cairo_pattern_add_color_stop_rgb(ring, 1, 0.30, 0.70, 0.78)
  cairo_set_source(cr, ring)
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND)
  cairo_arc(cr, 62, 85, 37, -math.pi / 2, -math.pi / 2 + 2 * math.pi * score / 100)
  cairo_stroke(cr)
  cairo_pattern_destroy(ring)
  text(cr, tostring(score), 62, 96, 29.7, CAIRO_FONT_WEIGHT_BOLD, 1, 1, 1, 1, 'centre')

  text(cr, grade(score), 124, 59, 17, CAIRO_FONT_WEIGHT_BOLD, 0.55, 0.92, 0.92, 1)
  text(cr, 'Vexla', 348, 60, 11, CAIRO_FONT_WEIGHT_NORMAL, 1, 1, 1, 0.6, 'right')

  -- The disk bar: the used share of "/", Conky's live figures.
  local used = tonumber(conky_parse('${fs_used_perc /}')) or 0
  rounded(cr, 124, 72, 224, 6, 3)
  cairo_set_source_rgba(cr, 1, 1, 1, 0.15)
  cairo_fill(cr)
  local bar = cairo_pattern_create_linear(124, 0, 348, 0)
  cairo_pattern_add_color_stop_rgb(bar, 0, 0.35, 0.85, 0.95)
  cairo_pattern_add_color_stop_rgb(bar, 1, 0.65, 0.40, 0.95)
  rounded(cr, 124, 72, math.max(6, 224 * used / 100), 6, 3)
  cairo_set_source(cr, bar)
  cairo_fill(cr)
  cairo_pattern_destroy(bar)
  text(cr, conky_parse('${fs_free /} free of ${fs_size /}'), 124, 94, 12, CAIRO_FONT_WEIGHT_NORMAL,
    1, 1, 1, 0.7)

  text(cr, gigabytes(data.junk or 0) .. ' of junk to clean', 124, 120, 12, CAIRO_FONT_WEIGHT_NORMAL,
    1, 1, 1, 0.9)
  rounded(cr, 294.6, 104.6, 53.4, 22.5, 11.25)
  cairo_set_source_rgba(cr, 1, 1, 1, 0.2)
  cairo_fill(cr)
  text(cr, 'Clean', 321.3, 120, 12, CAIRO_FONT_WEIGHT_BOLD, 1, 1, 1, 1, 'centre')

  cairo_destroy(cr)
  cairo_surface_destroy(surface)
end
