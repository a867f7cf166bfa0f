cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (int((int(u) >= int(u) ? u : u)) < int(i0)) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        { precise uint t = min((uniforms[1].z & b), (id + 2199945653u)); b ^= t; }
      } }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if ((id & 7) < 6) { continue; }
        b += ((c - c) - (v + id));
      } }
      [branch] if (int((a + d)) < int((firstbithigh(d)))) { { precise uint t = array[(-id) & 3]; a += t; } break; }
    } else {
      a = min(d, 2u);
      { precise uint t = (min(a, 1896317268u) & 3474309658u); d = t; }
    }
    [branch] if (int(uint(int(uniforms[0].z) >> (v & 31))) < int((i0 % (i0 | 2)))) {
      b ^= ((d < v ? a : id) % (max(b, a) | 2));
    } else {
      [branch] if ((uint(abs(int(v)))) >= uniforms[v & 3].w) {
        c += min((id ^ b), 16777215u);
        array[((b & 3) != (d & 3) ? id : c) & 3] = ((~d) | (id & 4070830953u));
        array[c & 3] = ((b & a) & array[u & 3]);
        v ^= uniforms[0].z;
      } else {
        c = (max(c, 2u) & c);
        { precise uint t = ((d & 3) != (array[b & 3] & 3) ? a : (uniforms[2].z & 807993688u)); c += t; }
        array[(a | 237278164u) & 3] = uint(min(int(uint(int(id) >> (16777215u & 31))), int(c)));
        c = u;
      }
      c ^= ((((c ^ a) & 1) == 0 ? v : c) | (int(b) < int(b) ? b : c));
      [branch] if (array[c & 3] >= uint(max(int(uniforms[2].z), int(7u)))) { break; }
      a ^= ((b | b) + b);
    }
    [branch] if (int((uniforms[0].z & 4294967295u)) >= int((u ^ 65u))) { b += uniforms[a & 3].w; continue; }
    [branch] if (uniforms[2].z >= (uniforms[0].z & 3602807935u)) { c = ((b + 3491141480u) | max(c, c)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } }
  b += uniforms[id & 3].w;
  { precise uint t = max(id, 64u); d ^= t; }
  [branch] if (((d & b) & 3) != (min(u, c) & 3)) {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [forcecase] switch ((i0 - 32u) & 7) {
      default: {
        { uint t = c; c = a; a = t; }
        break;
      }
      case 4: {
        v += uniforms[uint(int(uniforms[1].z) >> (65535u & 31)) & 3].w;
        c ^= c;
        break;
      }
      case 7: {
        b += (firstbithigh(array[a & 3]));
        d += ((c | b) - 2051563560u);
        break;
      }
      }
      [branch] if (max(a, b) < (c | i0)) {
        { uint t = c; c = d; d = t; }
        c += uniforms[1].z;
        v = (firstbithigh(max(v, v)));
      }
    } }
    { precise uint t = ((c % (1645280443u | 2)) >> (2958285047u & 31)); b = t; }
  } else {
    array[uint(max(int(a), int(265674682u))) & 3] = uint(max(int((((a ^ b) & 1) == 0 ? a : id)), int((a | 7u))));
  }
  [branch] if (((v * 641u) & 3) != (u & 3)) {
    d += ((id + 1305818015u) % ((v - 2973881987u) | 2));
    array[(a << (a & 31)) & 3] = b;
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    u += uint(min(int((-i0)), int(3u)));
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int((b % (id | 2))) < int((uint(abs(int(uniforms[1].z)))))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  u ^= ((v * 3u) + 3988356355u);
  d = ((b - id) / (3967428224u | 1));
  d ^= (firstbithigh((c * b)));
  [forcecase] switch ((d << (a & 31)) & 7) {
  default: {
    v = v;
    b = max(uint(min(int(uniforms[3].z), int(u))), 1809476779u);
    break;
  }
  case 7: {
    { precise uint t = uint(min(int((c << (16u & 31))), int((-d)))); b ^= t; }
    break;
  }
  case 5: {
    [branch] if (int(min(id, 91048622u)) < int((d / (65u | 1)))) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        d += max((id + 7u), (d + b));
        { precise uint t = ((uint(abs(int(uniforms[2].z)))) + 909008687u); a += t; }
        { precise uint t = uint(max(int((-a)), int(array[uniforms[0].z & 3]))); a ^= t; }
        [branch] if ((uint(int(id) >> (b & 31)) & 3) != (id & 3)) { continue; }
      } }
      { precise uint t = u; a += t; }
      array[((id & 7) < 4 ? c : c) & 3] = ((c % (b | 2)) >> (id & 31));
    } else {
      [forcecase] switch (array[c & 3] & 7) {
      case 0: {
        u ^= u;
        break;
      }
      case 3:
      case 5: {
        c ^= ((b | 0u) - (id % (c | 2)));
        { precise uint t = uint(int((float(a) > float(id) ? d : 65535u)) >> ((c << (c & 31)) & 31)); a ^= t; }
        break;
      }
      case 4: {
        u ^= u;
        break;
      }
      }
      array[(a & uniforms[1].z) & 3] = ((~b) >= (b >> (b & 31)) ? uniforms[1].z : uint(int(a) >> (a & 31)));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { precise uint t = id; d ^= t; }
        c += a;
        d ^= (max(b, 2085592726u) >> (16u & 31));
      } }
    }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (((uniforms[id & 3].w ^ c) & 1) == 0) {
      array[(c & c) & 3] = ((b * b) << (129409403u & 31));
      { precise uint t = b; b = t; }
    } else {
      a ^= b;
      [forcecase] switch (c & 7) {
      default: {
        { precise uint t = uint(min(int((reversebits(id))), int(d))); b += t; }
        break;
      }
      case 0: {
        b = uint(max(int((d * b)), int((c % (641u | 2)))));
        a = ((b << (d & 31)) < (id % (b | 2)) ? (d >> (a & 31)) : a);
        break;
      }
      case 3: {
        d = ((b & 2651152304u) * array[c & 3]);
        a = d;
        break;
      }
      case 5: {
        b += id;
        break;
      }
      }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        d = (uniforms[uniforms[2].z & 3].w - 3u);
      } }
    }
    array[min(d, id) & 3] = ((c ^ 3122999265u) * uint(max(int(i0), int(2342320113u))));
    [branch] if ((max(uniforms[2].z, 1022061750u) & 3) != ((v < uniforms[0].z ? uniforms[2].z : u) & 3)) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        d ^= ((i1 - i1) ^ array[id & 3]);
        [branch] if (int(d) >= int(uint(int(c) >> (id & 31)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { uint t = d; d = a; a = t; }
        c ^= (countbits((a - 3u)));
      } }
      [forcecase] switch ((v << (uniforms[0].z & 31)) & 7) {
      case 7:
      case 2: {
        { precise uint t = uint(max(int(min(a, 641u)), int(271481781u))); a ^= t; }
        break;
      }
      case 4: {
        d += min(array[b & 3], 2503823259u);
        [branch] if (int(uniforms[id & 3].w) < int((v << (id & 31)))) { { precise uint t = uint(float(a)); c = t; } break; }
        break;
      }
      default: {
        [branch] if (int(v) >= int((i0 | i0))) { break; }
        break;
      }
      }
      b ^= c;
    } else {
      c ^= ((c * a) * 1302556036u);
    }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Shape(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      [branch] if (id < (((i0 ^ b) & 1) == 0 ? c : d)) {
        d ^= ((b << (3749009075u & 31)) * (b ^ 666829893u));
      } else {
        d ^= c;
        [branch] if (int(id) < int(c)) { break; }
        a = b;
        { precise uint t = (~c); c ^= t; }
      }
      [branch] if (min(a, a) < (firstbithigh(d))) {
        { precise uint t = (reversebits((c < b ? c : d))); a = t; }
      }
    } }
    [branch] if (int((((u ^ v) & 1) == 0 ? i0 : u)) < int((u >> (1726271376u & 31)))) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        array[a & 3] = uint(int(min(d, 2u)) >> (id & 31));
      } }
      [forcecase] switch ((u ^ uniforms[2].z) & 7) {
      case 6: {
        a = (uint(abs(int(min(c, 4294967280u)))));
        break;
      }
      case 4: {
        u = ((u % (uniforms[1].z | 2)) ^ 275707661u);
        [branch] if ((((b ^ id) ^ id) & 1) == 0) { break; }
        break;
      }
      }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        array[array[d & 3] & 3] = array[uint(int(v) >> (a & 31)) & 3];
        v ^= uint(min(int(i1), int(65u)));
        array[(-uniforms[1].z) & 3] = c;
        b = (max(d, 3u) % ((a % (a | 2)) | 2));
      } }
    } else {
      [forcecase] switch ((d % (u | 2)) & 7) {
      case 0: {
        u ^= i0;
        break;
      }
      case 7: {
        c ^= b;
        d ^= uniforms[(a & id) & 3].w;
        break;
      }
      case 2: {
        [branch] if (int((reversebits(c))) < int((id * 470730990u))) { break; }
        break;
      }
      case 5: {
        [branch] if (int(c) >= int((b % (641u | 2)))) { break; }
        break;
      }
      case 1: {
        a ^= ((d ^ id) >> (min(a, 714421448u) & 31));
        break;
      }
      }
      [branch] if (int((a << (u & 31))) >= int((id - i0))) {
        a += uniforms[a & 3].w;
        [branch] if (uint(max(int(c), int(d))) >= (b & 3260738652u)) { { precise uint t = uint(min(int((d & a)), int(array[a & 3]))); a += t; } break; }
      } else {
        { precise uint t = ((v | 0u) + min(b, 90690933u)); c += t; }
      }
      a = (min(id, b) % ((firstbitlow(b)) | 2));
      [branch] if (int(((a & 3) != (b & 3) ? a : d)) < int((d | 4081440863u))) { c += c; break; }
    }
    { precise uint t = (((a ^ (b >= b ? d : id)) & 1) == 0 ? uniforms[a & 3].w : max(i0, 65u)); c = t; }
  } }
  d ^= min((d ^ b), (v & id));
  { precise uint t = b; a ^= t; }
  array[(c - uniforms[3].z) & 3] = c;
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (((b - c) & 3) != ((~d) & 3)) { break; }
    [branch] if (((id % (d | 2)) & 3) != ((c & d) & 3)) { continue; }
    c += (firstbithigh(b));
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
[maxvertexcount(3)]
void gs(triangle Varyings input[3], inout TriangleStream<Varyings> stream) {
  uint4 change = Shape(input[0].values.x % 42);
  [unroll] for (uint i = 0; i < 3; ++i) {
    Varyings output = input[i];
    output.values = (output.values ^ change.yzwx) + i * 61;
    stream.Append(output);
  }
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
