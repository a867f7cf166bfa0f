cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch ((~v) & 7) {
  case 1:
  default:
  case 7: {
    a = ((id * b) ^ 4227159102u);
    [branch] if ((((uint(abs(int(a)))) ^ min(d, uniforms[3].z)) & 1) == 0) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        [branch] if ((((uniforms[0].z & 3) != (v & 3) ? uniforms[1].z : u) & 3) != ((v << (v & 31)) & 3)) { d ^= (a / (i0 | 1)); break; }
      } }
      { precise uint t = (min(a, 2585651530u) >> (min(b, 479874568u) & 31)); c = t; }
      { precise uint t = ((0.5 >= float(id) ? b : 1367569207u) ^ uint(max(int(c), int(2147483648u)))); a ^= t; }
    }
    break;
  }
  case 3:
  case 4: {
    array[id & 3] = min(a, (a | c));
    break;
  }
  case 5: {
    { precise uint t = (-array[a & 3]); b ^= t; }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      v += uniforms[1].z;
      { uint t = b; b = a; a = t; }
    } }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (int((b << (32u & 31))) >= int((countbits(id)))) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        b = (~((c & 3) != (id & 3) ? uniforms[3].z : i1));
        { precise uint t = ((id ^ a) | (d ^ c)); d += t; }
        [branch] if (int(u) >= int((b & a))) { break; }
      } }
      [branch] if (int(uint(min(int(d), int(4189908727u)))) < int((b | id))) {
        [branch] if ((id & 7) < 3) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b += ((-d) | 16777215u);
      }
      { precise uint t = (max(b, 1807427495u) & (uniforms[3].z << (d & 31))); c += t; }
      a = ((id * u) / ((i0 / (3u | 1)) | 1));
    } else {
      [branch] if ((a * a) >= (b % (4233322496u | 2))) { continue; }
      b ^= (reversebits(d));
      d ^= uint(min(int((d ^ uniforms[1].z)), int((int(c) < int(b) ? id : uniforms[1].z))));
      array[d & 3] = (min(a, 979297330u) | array[b & 3]);
    }
    [forcecase] switch ((b * c) & 7) {
    case 2:
    default:
    case 0: {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        { precise uint t = (array[a & 3] - uint(max(int(id), int(1381569286u)))); a = t; }
      } }
      [branch] if ((id & 7) < 1) { { precise uint t = d; a = t; } break; }
      break;
    }
    }
    { precise uint t = array[(id & c) & 3]; a += t; }
    [branch] if ((uint(max(int(d), int(d))) & 3) != (uint(max(int(id), int(d))) & 3)) { continue; }
  } }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (((uint(max(int(i0), int(1561759202u))) ^ (i0 % (1u | 2))) & 1) == 0) { break; }
  } }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    c += array[(a ^ d) & 3];
  } }
  array[(u < b ? b : d) & 3] = (uint(int(image.SampleLevel(nearest, (float2(id & 7, a & 7) + 0.5) / 8.0, 0).x)) >> ((c & id) & 31));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (int((v + u)) < int((v - u))) {
      [branch] if (int(uint(max(int(d), int(5u)))) < int(id)) { c ^= a; discard; }
      a = (int((id | id)) < int(id) ? (id % (a | 2)) : (reversebits(b)));
      c += (firstbitlow(c));
      a += d;
    } else {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        b ^= uint(max(int(b), int(255u)));
        [branch] if (v < (u ^ 3769512892u)) { u += ((i0 & 2535119027u) - (u >> (v & 31))); continue; }
      } }
      { precise uint t = id; a += t; }
    }
    [forcecase] switch (uint(min(int(uniforms[1].z), int(i0))) & 7) {
    case 1: {
      [branch] if (array[id & 3] >= (d < d ? id : id)) {
        v ^= (max(uniforms[3].z, u) % ((u & uniforms[3].z) | 2));
        b ^= ((uniforms[0].z | id) - a);
        [branch] if ((uint(int(b) >> (2607017946u & 31)) & 3) != ((u | uniforms[0].z) & 3)) { discard; }
        c += (uint(min(int(v), int(u))) & 3728344151u);
      } else {
        [branch] if ((firstbitlow(v)) >= u) { { precise uint t = max(c, (id - id)); a ^= t; } break; }
        [branch] if (int((v % (id | 2))) >= int(b)) { c ^= a; break; }
        d = uint(int(image.SampleLevel(nearest, (float2((-id) & 7, (b & 1226058589u) & 7) + 0.5) / 8.0, 0).x));
        a ^= array[(a >> (c & 31)) & 3];
      }
      b = (uint(abs(int(uniforms[id & 3].w))));
      break;
    }
    case 7: {
      a = (-array[u & 3]);
      { uint t = b; b = c; c = t; }
      break;
    }
    case 2: {
      [branch] if ((((uniforms[1].z - 1u) ^ ((v & 3) != (uniforms[3].z & 3) ? i0 : i0)) & 1) == 0) { break; }
      break;
    }
    case 0: {
      [branch] if (((uint(min(int(b), int(0u))) ^ c) & 1) == 0) { break; }
      break;
    }
    default: {
      [branch] if (c < (id | id)) {
        [branch] if ((id & 3) != (d & 3)) { array[c & 3] = (reversebits(uint(int(a) >> (d & 31)))); discard; }
      } else {
        array[(b - b) & 3] = uint(int(image.SampleLevel(nearest, (float2(((id & 7) < 1 ? c : d) & 7, (countbits(v)) & 7) + 0.5) / 8.0, 0).x));
        { uint t = b; b = a; a = t; }
        c += (countbits(id));
      }
      break;
    }
    case 6: {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if ((((v ^ i0) ^ uniforms[v & 3].w) & 1) == 0) { a += ((d / (d | 1)) & (countbits(b))); break; }
        b = array[(int(id) < int(c) ? a : d) & 3];
        v = ((v | uniforms[2].z) & i1);
        b += d;
      } }
      break;
    }
    }
    [branch] if ((uniforms[0].z - 65u) >= uniforms[i0 & 3].w) {
      [branch] if ((((b & 3) != (c & 3) ? d : d) & 3) != ((c - 182426154u) & 3)) { discard; }
      [branch] if (int(uint(int(uniforms[3].z) >> (3246096790u & 31))) < int(u)) { { precise uint t = uint(int((3.25 * float(id) + (float(b & 0xFFFF) * 0.25)))); c += t; } continue; }
      v = ((((uniforms[2].z ^ u) ^ uniforms[3].z) & 1) == 0 ? (u < uniforms[2].z ? v : v) : (v >> (u & 31)));
      [branch] if (((d | 2589759166u) & 3) != (uint(min(int(b), int(c))) & 3)) { { precise uint t = uint(saturate((float(int(a)) * (float(b & 0xFFFF) * 0.25) + float(id))) * 255.0); d = t; } break; }
    } else {
      a += ((b / (3670957265u | 1)) >> (id & 31));
    }
  } }
  array[(a / (65u | 1)) & 3] = array[(id | 3417476085u) & 3];
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
