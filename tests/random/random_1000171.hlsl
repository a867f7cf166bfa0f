cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((d - 2147483647u) < id) {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [forcecase] switch (array[id & 3] & 7) {
      case 4:
      default: {
        [branch] if ((d < b ? d : d) < id) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v ^= (uniforms[2].z & 1686063619u);
        break;
      }
      case 6: {
        { precise uint t = (a + 65u); b ^= t; }
        b ^= d;
        break;
      }
      }
    } }
    d = (d * 2u);
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      v += (min(u, v) - 3048646025u);
      [branch] if (int((uint(abs(int(d))))) < int((id * 444345691u))) { { precise uint t = min((-uniforms[1].z), (uniforms[3].z + d)); c ^= t; } continue; }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        u += uniforms[(u + uniforms[3].z) & 3].w;
        { precise uint t = id; d += t; }
      } }
      c ^= min(uniforms[1].z, max(a, id));
    } }
    [forcecase] switch (texels.Load(int3(v & 7, uniforms[1].z & 7, 0)).w & 7) {
    case 0:
    case 6: {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        array[(c / (16u | 1)) & 3] = array[u & 3];
        d += (int((b | d)) < int(uint(int(image.SampleLevel(nearest, (float2(a & 7, a & 7) + 0.5) / 8.0, 0).z))) ? (a ^ 1899986084u) : max(c, 1816015987u));
        { precise uint t = ((d ^ 943681002u) * 1733937540u); a ^= t; }
        { precise uint t = ((d >= a ? a : a) | 255u); d += t; }
      } }
      break;
    }
    default: {
      [branch] if (((uint(int(image.SampleLevel(nearest, (float2(uniforms[1].z & 7, v & 7) + 0.5) / 8.0, 0).w)) ^ (countbits(v))) & 1) == 0) {
        { precise uint t = (d - (d >> (b & 31))); a ^= t; }
      } else {
        { precise uint t = (uint(abs(int((c % (id | 2)))))); b = t; }
        c += uint(min(int(min(b, 32u)), int(3u)));
        { precise uint t = d; b += t; }
        c ^= ((uniforms[0].z << (id & 31)) * 5u);
      }
      [branch] if ((v & 3) != ((((uniforms[2].z ^ v) & 1) == 0 ? uniforms[1].z : uniforms[2].z) & 3)) {
        { precise uint t = b; d += t; }
        v += min(uint(max(int(v), int(u))), 1946755906u);
        array[d & 3] = uint(max(int((firstbithigh(b))), int((c + c))));
      }
      break;
    }
    case 1: {
      [branch] if (v < c) {
        a ^= texels.Load(int3((uniforms[2].z * 311401247u) & 7, (b - c) & 7, 0)).x;
        c += uint(min(int(a), int(uint(int(d) >> (b & 31)))));
        c ^= ((c * 1459967705u) + 1753960125u);
        { precise uint t = (-a); a ^= t; }
      }
      break;
    }
    case 5:
    case 7: {
      d += ((countbits(b)) % (3u | 2));
      break;
    }
    }
  } else {
    [forcecase] switch ((u / (1423039740u | 1)) & 7) {
    case 6:
    case 1:
    case 0: {
      d += ((((b ^ id) & 1) == 0 ? d : a) < v ? array[d & 3] : (v & 0u));
      break;
    }
    case 2: {
      b = (uniforms[d & 3].w | 2147483647u);
      break;
    }
    default:
    case 7: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if (c >= array[u & 3]) { { uint t = a; a = d; d = t; } break; }
        c += uint(int(array[id & 3]) >> ((firstbitlow(a)) & 31));
        b ^= (texels.Load(int3(c & 7, a & 7, 0)).w ^ max(c, 1399387507u));
        b += b;
      } }
      break;
    }
    }
    [branch] if (int((uniforms[3].z << (uniforms[2].z & 31))) < int((uint(abs(int(u)))))) { { precise uint t = id; c = t; } discard; }
    u = u;
  }
  [branch] if ((((int(id) < int(c) ? a : d) ^ uint(max(int(d), int(d)))) & 1) == 0) {
    b = (max(b, v) / ((reversebits(d)) | 1));
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if ((i0 * 3930121460u) >= uint(int(id) >> (u & 31))) { u = uint(min(int(uniforms[3].z), int(2772118752u))); break; }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        { precise uint t = max((d - i1), a); d += t; }
        { precise uint t = max((b >> (a & 31)), 1658839008u); b = t; }
        { precise uint t = (uint(float(d)) >> (array[d & 3] & 31)); c ^= t; }
        array[(uniforms[0].z / (7u | 1)) & 3] = uint(int(a) >> ((d - c) & 31));
      } }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if (int(min(uniforms[2].z, v)) < int(i0)) { discard; }
      } }
    } }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (int(min(u, 2831934340u)) >= int((a >= u ? id : d))) { continue; }
      [branch] if ((((u % (u | 2)) ^ (int(u) >= int(v) ? u : v)) & 1) == 0) { { precise uint t = (uint(min(int(b), int(4294967280u))) ^ ((id & 7) < 4 ? d : c)); c += t; } break; }
    } }
    [branch] if (v < (uniforms[2].z >> (4019223279u & 31))) {
      [branch] if ((max(v, 280543915u) & 3) != (uint(min(int(uniforms[0].z), int(uniforms[1].z))) & 3)) {
        { uint t = a; a = d; d = t; }
      } else {
        { precise uint t = d; c += t; }
        array[c & 3] = uint(max(int(b), int((id ^ b))));
      }
      [forcecase] switch (array[uniforms[2].z & 3] & 7) {
      case 6: {
        c ^= id;
        c += (a ^ 31u);
        break;
      }
      case 7: {
        [branch] if ((u / (64u | 1)) < (d & 3690337267u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[id & 3] = ((id & 7) < 6 ? (c / (3259532838u | 1)) : uint(max(int(c), int(uniforms[0].z))));
        break;
      }
      case 3: {
        a = b;
        break;
      }
      }
      [branch] if ((a % (41646061u | 2)) < (b - 2383054875u)) { c = ((uint(abs(int(c)))) % (2677649823u | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } else {
      a = ((v % (c | 2)) << (b & 31));
    }
  } else {
    [branch] if (int(u) >= int((int(u) >= int(u) ? v : u))) { c = uint(int((u % (1448128890u | 2))) >> (255u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    array[d & 3] = c;
    [branch] if (int((uniforms[0].z | a)) < int((firstbithigh(d)))) {
      array[(int(v) >= int(a) ? d : d) & 3] = (c * c);
      v += uint(min(int((uint(abs(int(v))))), int(4293885590u)));
      u += u;
    } else {
      [forcecase] switch (uint(int(v) >> (u & 31)) & 7) {
      case 3: {
        { precise uint t = d; b += t; }
        break;
      }
      case 7: {
        v = uint(min(int((uniforms[0].z ^ 2632409308u)), int((u < u ? uniforms[1].z : u))));
        break;
      }
      }
      v ^= uint(min(int((v % (uniforms[3].z | 2))), int(uint(int(u) >> (v & 31)))));
    }
    c += ((b / (c | 1)) + (id ^ id));
  }
  b += d;
  [branch] if ((d & 3) != ((id / (id | 1)) & 3)) {
    { precise uint t = (-uint(int(b) >> (id & 31))); c ^= t; }
    [branch] if (((((id & 3) != (b & 3) ? id : b) ^ c) & 1) == 0) {
      [branch] if (int(u) >= int(v)) { discard; }
    } else {
      c ^= ((b / (d | 1)) | uniforms[a & 3].w);
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        [branch] if (int((-uniforms[2].z)) >= int((u | v))) { d = ((a / (c | 1)) ^ (c + c)); continue; }
      } }
      a += b;
      [branch] if ((max(b, d) & 3) != ((a | 1678369431u) & 3)) {
        { uint t = d; d = a; a = t; }
        { uint t = b; b = d; d = t; }
        d ^= ((((uniforms[2].z / (d | 1)) ^ min(id, 3755556786u)) & 1) == 0 ? uniforms[b & 3].w : uint(int(a) >> (a & 31)));
      }
    }
  } else {
    b ^= v;
  }
  [branch] if ((id & 7) < 6) {
    v ^= (u | (v < uniforms[2].z ? uniforms[1].z : uniforms[3].z));
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      d += array[a & 3];
    } }
    c = ((c << (b & 31)) | 16777215u);
    c ^= c;
  } else {
    [branch] if (((uniforms[0].z ^ u) & 1) == 0) {
      c ^= uint(max(int(a), int(id)));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if (int((u + id)) >= int((b * d))) { d = max((~id), 2608176066u); continue; }
        { precise uint t = c; a = t; }
      } }
      [forcecase] switch (array[id & 3] & 7) {
      case 6: {
        [branch] if ((((a ^ d) ^ b) & 1) == 0) { { precise uint t = a; c = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { precise uint t = (min(c, 4235162456u) << (b & 31)); b += t; }
        break;
      }
      case 1: {
        [branch] if (((uniforms[2].z | u) & 3) != (uniforms[uniforms[1].z & 3].w & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      [forcecase] switch (min(u, v) & 7) {
      default: {
        d += uint(min(int(min(c, a)), int((id >= c ? b : a))));
        break;
      }
      case 3: {
        d += uint(max(int((v << (3326707246u & 31))), int((countbits(a)))));
        break;
      }
      case 7: {
        a = d;
        [branch] if ((b + c) < (a * 2013212505u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
    }
    [branch] if ((((int(uniforms[3].z) < int(v) ? v : uniforms[1].z) ^ uint(max(int(uniforms[1].z), int(v)))) & 1) == 0) { discard; }
    { precise uint t = uint(min(int((v << (id & 31))), int(92896147u))); a = t; }
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (((uint(int(id) >> (d & 31)) ^ b) & 1) == 0) {
      d += max(id, (countbits(c)));
      { precise uint t = b; b += t; }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        d += ((id & 2090795289u) << (a & 31));
        [branch] if (((id | b) & 3) != (min(d, c) & 3)) { { uint t = b; b = a; a = t; } break; }
        { precise uint t = ((a >> (id & 31)) % (1517086638u | 2)); a = t; }
      } }
      [branch] if ((id & 7) < 1) {
        array[texels.Load(int3(id & 7, id & 7, 0)).x & 3] = id;
        [branch] if ((id & 7) < 1) { { precise uint t = a; a = t; } continue; }
        array[(id / (943505121u | 1)) & 3] = array[uint(int(image.SampleLevel(nearest, (float2(a & 7, d & 7) + 0.5) / 8.0, 0).y)) & 3];
      }
    } else {
      b ^= (array[id & 3] & 1505211895u);
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if (((u * 3397669503u) & 3) != (min(u, v) & 3)) { b += (firstbithigh(b)); continue; }
        [branch] if (((id < u ? b : a) & 3) != ((a + 3u) & 3)) { break; }
        [branch] if (((i0 & 3) != (v & 3) ? u : u) < uint(max(int(i1), int(2797351569u)))) { v ^= (uniforms[v & 3].w % (u | 2)); continue; }
      } }
      c += id;
    }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
