cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    u = (v / (2u | 1));
    [branch] if (((i0 * 1447981754u) & 3) != ((i0 % (i0 | 2)) & 3)) { continue; }
    [branch] if ((((u >> (i0 & 31)) ^ (firstbitlow(i0))) & 1) == 0) { c += uint(max(int((uniforms[3].z / (3884701102u | 1))), int(uint(min(int(b), int(uniforms[3].z)))))); break; }
    [branch] if ((array[id & 3] & 3) != ((c >= id ? b : uniforms[1].z) & 3)) {
      v ^= (uint(int(u) >> (1989296000u & 31)) * (~u));
      [branch] if (((id & 3) != (uniforms[0].z & 3) ? c : b) < uint(min(int(d), int(b)))) {
        v += ((v - uniforms[0].z) - (~v));
        d += d;
      } else {
        { uint t = b; b = d; d = t; }
        [branch] if ((((-u) ^ i0) & 1) == 0) { c = (uint(int(id) >> (i0 & 31)) >> (d & 31)); continue; }
        [branch] if ((((b + b) ^ (d / (d | 1))) & 1) == 0) { u ^= (uint(max(int(uniforms[2].z), int(uniforms[0].z))) + 1630636534u); continue; }
        v += (u & (i0 * i0));
      }
      { uint t = b; b = c; c = t; }
    }
  } }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    array[(d % (1044366307u | 2)) & 3] = array[uint(min(int(b), int(4294967295u))) & 3];
    [branch] if (v < (~i0)) {
      { uint t = c; c = d; d = t; }
      [branch] if (((i0 ^ v) & 3) != (max(v, v) & 3)) { array[(uint(abs(int(id)))) & 3] = ((firstbitlow(d)) >> (2713928375u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      u += i0;
    } else {
      c += id;
      [branch] if ((uniforms[3].z - 65535u) >= (int(uniforms[3].z) >= int(uniforms[0].z) ? u : v)) {
        b = ((c << (id & 31)) >= (d << (a & 31)) ? c : max(u, 1467739285u));
        [branch] if ((id & 7) < 3) { break; }
        b ^= array[uint(int(d) >> (100007705u & 31)) & 3];
        array[a & 3] = ((c % (b | 2)) << (id & 31));
      }
      u = (uint(min(int(uniforms[0].z), int(v))) ^ 64u);
      d += ((reversebits(a)) ^ 2157012894u);
    }
    [branch] if (((d >> (id & 31)) & 3) != ((u | i0) & 3)) { break; }
    v += ((-u) | (i0 >= v ? i0 : u));
  } }
  v = ((uniforms[2].z | v) + uniforms[uniforms[2].z & 3].w);
  [forcecase] switch (min(id, b) & 7) {
  case 2: {
    d ^= ((((uint(abs(int(a)))) ^ d) & 1) == 0 ? (b + a) : uint(int(d) >> (b & 31)));
    [branch] if (int(b) >= int((c / (b | 1)))) {
      d += max((d >> (24096055u & 31)), 3815073134u);
      u += (u | (u >> (u & 31)));
      u += (int((u / (u | 1))) < int((v % (uniforms[0].z | 2))) ? (uniforms[1].z - 65535u) : (v / (65u | 1)));
    }
    break;
  }
  case 4:
  case 0: {
    d = min(uint(min(int(id), int(3440876507u))), v);
    array[(c * 4196691282u) & 3] = (uint(max(int(d), int(b))) - (c | 3116987727u));
    break;
  }
  default: {
    [branch] if (((uint(max(int(uniforms[3].z), int(2087922595u))) ^ uint(max(int(v), int(uniforms[0].z)))) & 1) == 0) { { uint t = a; a = b; b = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 7: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (int((c * d)) < int((a ^ 2512315112u))) { continue; }
      u += uint(max(int(uniforms[v & 3].w), int(u)));
      c ^= uint(max(int(d), int((c | 32u))));
    } }
    break;
  }
  case 5: {
    [branch] if (uint(int(b) >> (3273562932u & 31)) < uint(min(int(id), int(v)))) {
      a ^= (((uint(int(a) >> (b & 31)) ^ (b + 1331936085u)) & 1) == 0 ? (firstbithigh(a)) : (firstbitlow(b)));
      [branch] if (int((u * 3150960051u)) < int(uniforms[v & 3].w)) {
        { uint t = d; d = c; c = t; }
        b = c;
        u = ((v >> (uniforms[0].z & 31)) - 3804016833u);
      }
    }
    u ^= ((u + 1436798295u) & (uniforms[2].z >> (uniforms[0].z & 31)));
    break;
  }
  }
  [forcecase] switch (u & 7) {
  case 4: {
    b = (c << (b & 31));
    a = uint(max(int(u), int((id | uniforms[3].z))));
    break;
  }
  default: {
    a = uint(min(int(id), int(2422011995u)));
    break;
  }
  case 5: {
    { uint t = d; d = c; c = t; }
    break;
  }
  case 1: {
    [branch] if (int((a / (c | 1))) >= int((id + 2u))) {
      array[(b | id) & 3] = d;
      d ^= id;
    } else {
      c = ((id >> (3636099087u & 31)) ^ uniforms[2].z);
      [branch] if (uint(min(int(uniforms[2].z), int(v))) < uint(int(v) >> (64u & 31))) {
        { uint t = c; c = b; b = t; }
      } else {
        array[(c % (0u | 2)) & 3] = ((reversebits(id)) / ((a | 2107184898u) | 1));
      }
      d ^= (-(d + 31u));
      array[(a << (b & 31)) & 3] = ((id < c ? c : b) >> (array[id & 3] & 31));
    }
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
