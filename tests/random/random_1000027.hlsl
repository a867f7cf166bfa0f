cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d = array[(c >> (d & 31)) & 3];
  [branch] if ((uniforms[u & 3].w & 3) != ((v & 0u) & 3)) {
    a += c;
    a ^= ((id | 3742466112u) | 255u);
    [branch] if ((id & 7) < 6) { discard; }
    c = (array[uniforms[0].z & 3] << (641u & 31));
  } else {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if ((int(v) < int(v) ? i0 : uniforms[1].z) < min(v, 255u)) {
        [branch] if ((id & 7) < 4) { { uint t = c; c = b; b = t; } discard; }
        b += (d & (firstbitlow(d)));
        [branch] if (int(i0) < int(uint(int(i0) >> (uniforms[0].z & 31)))) { continue; }
        v = uint(min(int((v + u)), int(754347767u)));
      } else {
        array[(c >> (id & 31)) & 3] = (uint(abs(int((b | 3886173026u)))));
        b += max(id, 1370653168u);
        array[array[a & 3] & 3] = ((d | 3819883169u) + array[id & 3]);
        b ^= ((a - d) ^ (b & 4220856373u));
      }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        c ^= (max(d, 4294967280u) | (u / (a | 1)));
        { precise uint t = asuint(clamp(((-float(a)) + (float(v) * asfloat(uniforms[0].z) + asfloat(c))), -1e30, 1e30)); d += t; }
        { precise uint t = ((b / (uniforms[2].z | 1)) + id); c = t; }
      } }
      [branch] if ((uniforms[2].z & 3) != ((((id ^ b) & 1) == 0 ? u : uniforms[3].z) & 3)) { continue; }
    } }
    [branch] if (int((uniforms[0].z / (uniforms[0].z | 1))) >= int((v & uniforms[3].z))) { { precise uint t = ((u / (719671775u | 1)) % (array[id & 3] | 2)); b += t; } discard; }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        d = raw.Load((max(a, d) & 63) * 4);
      } }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        a += b;
        { precise uint t = i1; b = t; }
        d += array[(b >> (c & 31)) & 3];
      } }
    } }
    [branch] if ((u + uniforms[3].z) >= source[u % 42].y) { array[(a ^ c) & 3] = (-d); discard; }
  }
  v += uniforms[(uniforms[2].z & uniforms[1].z) & 3].w;
  array[(c - id) & 3] = (c - (firstbithigh(a)));
  b = raw.Load((u & 63) * 4);
  [branch] if (((max(c, 4294967295u) ^ uint(max(int(d), int(2u)))) & 1) == 0) {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if ((uint(min(int(c), int(uniforms[2].z))) & 3) != ((reversebits(b)) & 3)) { break; }
        [branch] if (uint(max(int(uniforms[0].z), int(i1))) < (v * 2807363584u)) { b += (-uint(min(int(b), int(3591833429u)))); continue; }
      } }
      [branch] if ((b | 255u) >= (a >> (a & 31))) { continue; }
      [branch] if ((v ^ i0) >= (~uniforms[1].z)) {
        { uint t = d; d = a; a = t; }
        a ^= ((a << (969202901u & 31)) + (firstbithigh(b)));
        c ^= (b >> (3860995297u & 31));
      } else {
        u = (firstbitlow(uint(max(int(i0), int(2696589289u)))));
      }
      [branch] if (((uint(int(uniforms[2].z) >> (2006593816u & 31)) ^ u) & 1) == 0) { { precise uint t = i0; d = t; } discard; }
    } }
    [forcecase] switch ((uniforms[3].z | v) & 7) {
    case 7: {
      [branch] if (a < (d - b)) {
        c += (array[a & 3] | uint(int(c) >> (1072031036u & 31)));
        c ^= ((a / (u | 1)) + 1839063722u);
        c += ((c & 3) != ((~c) & 3) ? uint(int(id) >> (v & 31)) : (c * id));
      } else {
        c = array[(u & b) & 3];
        u ^= u;
        c = (min(a, 31u) >> (uint(min(int(c), int(d))) & 31));
      }
      { precise uint t = ((frac(abs((3.25 * asfloat(d) + float(id))))) != min(65536.0, (float(int(b)) - 3.25)) ? a : 2968718279u); b += t; }
      break;
    }
    case 4: {
      [branch] if (int(uint(max(int(a), int(b)))) >= int((id | id))) {
        u += ((uniforms[0].z & u) * 1253539895u);
        array[(b - a) & 3] = a;
        u ^= uniforms[3].z;
      } else {
        [branch] if ((id & 7) < 5) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[uniforms[0].z & 3] = c;
        c += id;
      }
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        [branch] if ((a % (3655462221u | 2)) < uint(max(int(id), int(b)))) { { precise uint t = id; a ^= t; } continue; }
        b += uniforms[source[u % 42].x & 3].w;
        { precise uint t = ((-4294967296.5 - min(double(d), double(float(int(a))))) > (double(a) * max(double(v), -4294967296.5)) ? d : 1774023018u); d = t; }
      } }
      break;
    }
    case 5: {
      [branch] if (((c ^ (-id)) & 1) == 0) { b += ((firstbithigh(id)) << (max(d, a) & 31)); discard; }
      { precise uint t = uint(min(min(0.75, double(int(d))), max(-4294967296.5, double(int(c))))); c = t; }
      break;
    }
    case 0: {
      [branch] if ((id & 7) < 5) {
        [branch] if (v >= (u | 3u)) { { precise uint t = uint(min(double(uniforms[3].z), (double(id) - -4294967296.5))); b ^= t; } discard; }
      }
      { uint t = a; a = d; d = t; }
      break;
    }
    }
  }
  c = ((countbits(d)) % ((a | 1446784895u) | 2));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
